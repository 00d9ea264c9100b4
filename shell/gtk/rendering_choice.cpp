#include "rendering_choice.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace shell::gtk {

namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// An empty value reads as unset, as GLib's and Mesa's own checks of these variables do.
const std::string* variable(const machine_facts& machine, const std::string& name) {
    const auto it = machine.environment.find(name);
    return it == machine.environment.end() || it->second.empty() ? nullptr : &it->second;
}

// Mesa's reading of a boolean variable.
bool truthy(const std::string* value) {
    if (!value) return false;
    const auto v = lowercase(*value);
    return v == "1" || v == "true" || v == "yes" || v == "y";
}

bool software_rasterizer_forced(const machine_facts& machine) {
    if (truthy(variable(machine, "LIBGL_ALWAYS_SOFTWARE"))) return true;
    const auto* gallium = variable(machine, "GALLIUM_DRIVER");
    if (!gallium) return false;
    const auto driver = lowercase(*gallium);
    return driver == "llvmpipe" || driver == "softpipe" || driver == "swr";
}

// The player's own tuning of the C library's allocator.
bool player_tuned_allocator(const machine_facts& machine) {
    const auto* tunables = variable(machine, "GLIBC_TUNABLES");
    return (tunables && tunables->find("glibc.malloc.") != std::string::npos) ||
           variable(machine, "MALLOC_MMAP_THRESHOLD_") || variable(machine, "MALLOC_TRIM_THRESHOLD_");
}

// The variables by which a player picks WebKit's compositing themselves.
bool player_chose_compositing(const machine_facts& machine) {
    return variable(machine, "WEBKIT_DISABLE_COMPOSITING_MODE") || variable(machine, "WEBKIT_FORCE_COMPOSITING_MODE");
}

} // namespace

rendering_choice choose_rendering(const machine_facts& machine) {
    rendering_choice choice;
    const bool hardware = machine.has_render_node || machine.has_nvidia_device;
    choice.gpu_less = !hardware || software_rasterizer_forced(machine);
    if (!choice.gpu_less) return choice;

    const auto* renderer = variable(machine, "GSK_RENDERER");
    if (!renderer) choice.environment.emplace_back("GSK_RENDERER", "cairo");
    // GTK's cairo renderer on X11 paints each frame into a fresh window-sized pixmap in the
    // X server, which allocates, composites and copies it again every frame: most of a
    // frame's cost without a GPU. With XRender hidden from cairo, the frame is painted in
    // the client's memory and sent once as an image. Other displays ignore the variable.
    const bool cairo_renderer = !renderer || lowercase(*renderer) == "cairo";
    if (cairo_renderer && !variable(machine, "CAIRO_DEBUG"))
        choice.environment.emplace_back("CAIRO_DEBUG", "xrender-version=-1");
    choice.web_view_tuned_for_cpu = true;
    if (!variable(machine, "WEBKIT_SKIA_ENABLE_CPU_RENDERING"))
        choice.environment.emplace_back("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
    choice.web_view_without_compositing = !player_chose_compositing(machine);
    choice.keep_frame_buffers_in_heap = !player_tuned_allocator(machine);
    return choice;
}

compositing_switch::compositing_switch(double display_hz) : display_hz_(display_hz > 0 ? display_hz : 60.0) {}

bool compositing_switch::frame_painted(double seconds) {
    if (decided_) return false;
    if (!frames_.empty() && (seconds - frames_.back() > pause_seconds || seconds < frames_.back())) frames_.clear();
    frames_.push_back(seconds);
    if (seconds - frames_.front() < steady_seconds) return false;
    while (seconds - frames_[1] >= steady_seconds) frames_.pop_front();
    decided_ = steadily_behind(seconds);
    return decided_;
}

bool compositing_switch::steadily_behind(double seconds) const {
    const double span = seconds - frames_.front();
    const double rate = static_cast<double>(frames_.size() - 1) / span;
    const double wanted = keeping_up * display_hz_;
    if (rate < least_rate || rate >= wanted) return false;
    // Behind in each third of the second too, each third's rate taken from the gaps that
    // end in it: a stall shorter than a third leaves one third on time, and a page that
    // keeps up apart from it keeps its mode.
    std::array<double, thirds> waited{};
    std::array<int, thirds> gaps{};
    for (std::size_t i = 1; i < frames_.size(); ++i) {
        const auto third = std::min<std::size_t>(
            static_cast<std::size_t>((frames_[i] - frames_.front()) / span * thirds), thirds - 1);
        waited[third] += frames_[i] - frames_[i - 1];
        ++gaps[third];
    }
    for (std::size_t third = 0; third < thirds; ++third)
        if (gaps[third] == 0 || gaps[third] / waited[third] >= wanted) return false;
    return true;
}

} // namespace shell::gtk
