#include "gtk_rendering.hpp"

#include "gtk_engine_features.hpp"
#include "gtk_rendering_switch.hpp"

#include <glib.h>
#include <malloc.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace shell::gtk {

namespace {
bool has_render_node() {
    std::error_code error;
    for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error))
        if (std::string_view(it->path().filename().c_str()).starts_with("renderD")) return true;
    return false;
}
} // namespace

machine_facts read_machine_facts() {
    machine_facts facts;
    facts.has_render_node = has_render_node();
    std::error_code error;
    facts.has_nvidia_device = std::filesystem::exists("/dev/nvidiactl", error);
    gchar** environment = g_get_environ();
    for (gchar** entry = environment; *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos)
            facts.environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    g_strfreev(environment);
    return facts;
}

namespace {
// The process's install call: the choice, and its variables and allocator tuning before
// gtk_init, since GTK and WebKit read the variables as they start.
void install_for_the_process(feature::process_options& options) {
    options.rendering = choose_rendering(read_machine_facts());
    apply_rendering_to_process(options.rendering);
}
} // namespace

void apply_rendering_to_process(const rendering_choice& choice) {
    for (const auto& [name, value] : choice.environment) g_setenv(name.c_str(), value.c_str(), TRUE);
    if (choice.keep_frame_buffers_in_heap) {
        // A maximized 1920 x 1080 frame is 8 MiB; up to 32 MiB (glibc's limit) comes from the
        // heap, and up to 128 MiB freed at its top stays there for the next frames.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    }
}

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    const rendering_choice& choice = on.rendering;
    auto* webview = on.webview;
    auto* settings = webkit_web_view_get_settings(webview);
    if (choice.web_view_tuned_for_cpu) {
        webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
        set_engine_feature(settings, "UseDamagingInformationForCompositing", true);
    }
    if (choice.web_view_without_compositing) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        watch_frames_for_compositing(webview);
    }
}
} // namespace

} // namespace shell::gtk

void shell::feature::choose_how_to_draw(process_options& options) { gtk::install_for_the_process(options); }

void shell::feature::apply_rendering(const setup& on) { gtk::install(on); }
