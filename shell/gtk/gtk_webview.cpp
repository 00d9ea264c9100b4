// Web view creation for the GTK backend: the shared engine context and profile, and each
// new web view with the engine's switches and the window's own document scripts.

#include "gtk_backend.hpp"
#include "gtk_features.hpp"
#include "gtk_profile.hpp"

namespace shell::gtk {

namespace {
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

WebKitWebView* gtk_backend::create_webview(const window_spec& request, const feature::engine_options& options) {
    const auto& description = request.description;
    auto* scripts = webkit_user_content_manager_new();
    auto* policies = webkit_website_policies_new_with_policies("autoplay", options.autoplay, nullptr);
    auto* webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "network-session",
                                                 network_session_, "user-content-manager", scripts, "website-policies",
                                                 policies, "settings", options.settings, nullptr));
    g_object_unref(policies);
    g_object_unref(scripts);

    // Scripts take effect from the first document, which comes with the first load.
    for (const auto& source : request.global_api_scripts) add_user_script(scripts, source, script_frames::all_frames);
    for (const auto& s : description.scripts) add_user_script(scripts, s.source, s.frames);
    if (description.min_inner_size)
        gtk_widget_set_size_request(GTK_WIDGET(webview), static_cast<int>(description.min_inner_size->width),
                                    static_cast<int>(description.min_inner_size->height));
    return webview;
}

} // namespace shell::gtk
