// Window and web view creation for the GTK backend.

#include "gtk_backend.hpp"
#include "gtk_context_menu.hpp"
#include "gtk_crash_recovery.hpp"
#include "gtk_drops.hpp"
#include "gtk_guard.hpp"
#include "gtk_hidden_page.hpp"
#include "gtk_navigation.hpp"
#include "gtk_offline_page.hpp"
#include "gtk_page_fullscreen.hpp"
#include "gtk_outside_links.hpp"
#include "gtk_player_keys.hpp"
#include "gtk_profile.hpp"
#include "gtk_rendering.hpp"
#include "gtk_side_buttons.hpp"
#include "gtk_sound.hpp"

// From the artwork's GResource bundle, compiled in by the build.
extern "C" void shell_icons_register_resource(void);

namespace shell::gtk {

namespace {
void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) run_guarded([&] { static_cast<gtk_backend*>(self)->document_committed(webview); });
}

void on_destroy(GtkWidget* window, gpointer self) {
    run_guarded([&] { static_cast<gtk_backend*>(self)->window_destroyed(GTK_WINDOW(window)); });
}

void on_fullscreened(GObject* window, GParamSpec*, gpointer self) {
    run_guarded([&] { static_cast<gtk_backend*>(self)->fullscreen_changed(GTK_WINDOW(window)); });
}

void add_user_script(WebKitUserContentManager* scripts, std::string_view source, script_frames frames) {
    const std::string text(source);
    auto* script = webkit_user_script_new(text.c_str(),
                                          frames == script_frames::all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                                              : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);
}
} // namespace

result<void> gtk_backend::ensure_web_context(const std::string& identifier) {
    if (web_context_) return {};
    // Before any engine object: a profile the engine cannot use would make it abort.
    auto folders = prepare_profile(identifier);
    if (!folders) return std::move(folders).error_value();
    web_context_ = webkit_web_context_new();
    network_session_ = webkit_network_session_new(folders->data.c_str(), folders->cache.c_str());
    // Without this the engine keeps cookies in memory only, and the backups die with the process.
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(network_session_),
                                                 folders->cookies.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return {};
}

result<void> gtk_backend::create_window_impl(const window_spec& wanted) {
    const auto& d = wanted.description;
    if (auto ready = ensure_web_context(wanted.identifier); !ready) return ready;

    auto* scripts = webkit_user_content_manager_new();
    connect_bridge(scripts);
    for (const auto& source : wanted.global_api_scripts) add_user_script(scripts, source, script_frames::all_frames);
    for (const auto& s : d.scripts) add_user_script(scripts, s.source, s.frames);
    guard_drops(scripts);

    auto* policies = sound_from_the_start();
    auto* webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "network-session",
                                                 network_session_, "user-content-manager", scripts, "website-policies",
                                                 policies, nullptr));
    g_object_unref(policies);
    g_object_unref(scripts);
    apply_rendering_settings(rendering_, webkit_web_view_get_settings(webview));
    keep_running_when_hidden(webkit_web_view_get_settings(webview));
    keep_browser_keys_off(webview);
    if (d.min_inner_size)
        gtk_widget_set_size_request(GTK_WIDGET(webview), static_cast<int>(d.min_inner_size->width),
                                    static_cast<int>(d.min_inner_size->height));

    auto* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, d.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(d.inner_size.width), static_cast<int>(d.inner_size.height));
    gtk_window_set_resizable(window, d.resizable);
    gtk_window_set_child(window, GTK_WIDGET(webview));

    // The icon is looked up by name in the icon theme, where our compiled-in artwork is.
    // Registered here, not by a constructor, which the linker would drop from a static library.
    static const bool icons_registered = (shell_icons_register_resource(), true);
    (void)icons_registered;
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(window))),
                                     "/shell/icons");
    gtk_window_set_icon_name(window, wanted.identifier.c_str());
    if (d.maximized) gtk_window_maximize(window);

    auto entry = std::make_unique<gtk_window_entry>();
    entry->label = d.label;
    entry->window = window;
    entry->webview = webview;
    entry->serial = ++windows_created_;
    windows_.emplace(d.label, std::move(entry));

    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window, "notify::fullscreened", G_CALLBACK(on_fullscreened), this);
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), this);
    recover_from_web_process_failures(webview);
    show_offline_page_on_failure(webview, d.start_url.href());
    send_new_windows_to_browser(webview);
    keep_navigations_on_the_game(webview, d.start_url);
    trim_context_menus(webview);
    end_page_fullscreen_with_window(webview, window);
    handle_player_keys(window, webview);
    give_side_buttons_to_the_page(window, webview);

    webkit_web_view_load_uri(webview, d.start_url.href().c_str());
    gtk_window_present(window);
    return {};
}

} // namespace shell::gtk
