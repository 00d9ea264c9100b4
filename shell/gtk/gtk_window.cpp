// Window creation for the GTK backend: the engine's switches, a new web view in its native
// window, every feature of the list (features.hpp) installed on it, then the first
// navigation.

#include "features.hpp"
#include "gtk_backend.hpp"
#include "gtk_features.hpp"
#include "gtk_profile.hpp"
#include "gtk_support_log.hpp"
#include "loop/callback_guard.hpp"

// From the artwork's GResource bundle, compiled in by the build.
extern "C" void shell_icons_register_resource(void);

namespace shell::gtk {

namespace {
void on_destroy(GtkWidget* window, gpointer self) {
    run_guarded([&] { static_cast<gtk_backend*>(self)->window_destroyed(GTK_WINDOW(window)); });
}
} // namespace

result<void> gtk_backend::create_window_impl(const window_spec& request) {
    const auto& description = request.description;
    start_support_log(request.identifier, request.client_version);
    if (auto ready = ensure_web_context(request.identifier); !ready) return ready;

    feature::engine_options options;
    options.settings = webkit_settings_new();
    feature::install_engine_features<feature::engines::gtk>(options);
    auto* webview = create_webview(request, options);
    g_object_unref(options.settings);

    auto* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, description.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(description.inner_size.width),
                                static_cast<int>(description.inner_size.height));
    gtk_window_set_resizable(window, description.resizable);
    gtk_window_set_child(window, GTK_WIDGET(webview));

    // The icon is looked up by name in the icon theme, where our compiled-in artwork is.
    // Registered here, not by a constructor, which the linker would drop from a static library.
    static const bool icons_registered = (shell_icons_register_resource(), true);
    (void)icons_registered;
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(window))),
                                     "/shell/icons");
    gtk_window_set_icon_name(window, request.identifier.c_str());
    if (description.maximized) gtk_window_maximize(window);

    auto entry = std::make_unique<gtk_window_entry>();
    entry->label = description.label;
    entry->window = window;
    entry->webview = webview;
    entry->serial = ++windows_created_;
    windows_.emplace(description.label, std::move(entry));

    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    // Every handler is in place before the first navigation.
    const feature::setup features{description.label,
                                  window,
                                  webview,
                                  *this,
                                  description.start_url,
                                  data_folder(request.identifier).native(),
                                  page_calls_of(description.label),
                                  rendering_};
    feature::install_window_features<feature::engines::gtk>(features);

    webkit_web_view_load_uri(webview, description.start_url.href().c_str());
    gtk_window_present(window);
    return {};
}

} // namespace shell::gtk
