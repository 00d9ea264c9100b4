// Window creation for the GTK backend: the native window around a new web view, its
// event handlers, then the first navigation.

#include "gtk_backend.hpp"
#include "gtk_context_menu.hpp"
#include "gtk_crash_recovery.hpp"
#include "gtk_downloads.hpp"
#include "loop/callback_guard.hpp"
#include "gtk_navigation.hpp"
#include "gtk_offline_page.hpp"
#include "gtk_page_fullscreen.hpp"
#include "gtk_permission_requests.hpp"
#include "gtk_profile.hpp"
#include "gtk_outside_links.hpp"
#include "gtk_player_keys.hpp"
#include "gtk_policy_decisions.hpp"
#include "gtk_side_buttons.hpp"
#include "gtk_support_log.hpp"
#include "profile/permission_answers.hpp"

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

    auto* webview = create_webview(request);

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
    recover_from_web_process_failures(webview);
    show_offline_page_on_failure(webview, description.start_url.href());
    send_new_windows_to_browser(webview);
    keep_navigations_on_the_game(webview, description.start_url);
    // The one decide-policy handler, asking the features above in its one order.
    decide_policies(webview);
    trim_context_menus(webview);
    end_page_fullscreen_with_window(webview, window);
    handle_player_keys(window, webview);
    give_side_buttons_to_the_page(window, webview);
    save_downloads_in_the_downloads_folder(window, webview, description.start_url);
    answer_permission_requests(window, webview, description.start_url,
                               data_folder(request.identifier) / std::string(permission_answers_file_name));

    webkit_web_view_load_uri(webview, description.start_url.href().c_str());
    gtk_window_present(window);
    return {};
}

} // namespace shell::gtk
