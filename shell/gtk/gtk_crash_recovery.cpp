#include "gtk_crash_recovery.hpp"

#include <deque>
#include <string>

namespace shell::gtk {

namespace {
constexpr const char* history_key = "shell-crash-history";

// Times of this web view's recent automatic reloads, oldest first, and the last address
// it showed or was loading (the engine forgets its address when the process dies).
struct crash_history {
    std::deque<gint64> reloads;
    bool gave_up = false;
    std::string last_uri;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit" : "crashed";
}

// Runs on the next loop turn, out of the engine's signal emission. The web view may have
// been destroyed with its window by then; the weak reference tells.
gboolean reload_later(gpointer data) {
    auto* weak = static_cast<GWeakRef*>(data);
    if (auto* webview = static_cast<WebKitWebView*>(g_weak_ref_get(weak))) {
        // Reload keeps the page's place in its history; a page that died before its first
        // commit has none, so its address is loaded again instead.
        auto* history = static_cast<crash_history*>(g_object_get_data(G_OBJECT(webview), history_key));
        if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(webview)))
            webkit_web_view_reload(webview);
        else if (history && !history->last_uri.empty())
            webkit_web_view_load_uri(webview, history->last_uri.c_str());
        g_object_unref(webview);
    }
    return G_SOURCE_REMOVE;
}

void on_uri_changed(GObject* webview, GParamSpec*, gpointer data) {
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(webview));
    if (uri && *uri) static_cast<crash_history*>(data)->last_uri = uri;
}

void free_weak_ref(gpointer data) {
    auto* weak = static_cast<GWeakRef*>(data);
    g_weak_ref_clear(weak);
    delete weak;
}

void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* history = static_cast<crash_history*>(data);
    const gint64 now = g_get_monotonic_time();
    while (!history->reloads.empty() && now - history->reloads.front() >= crash_window_us)
        history->reloads.pop_front();
    if (static_cast<int>(history->reloads.size()) >= max_automatic_reloads) {
        if (!history->gave_up)
            g_printerr("The page's web process %s again (%d reloads within a minute); not reloading it any more.\n",
                       reason_text(reason), max_automatic_reloads);
        history->gave_up = true;
        return;
    }
    history->reloads.push_back(now);
    history->gave_up = false;
    g_printerr("The page's web process %s; reloading the page.\n", reason_text(reason));
    auto* weak = new GWeakRef;
    g_weak_ref_init(weak, webview);
    g_idle_add_full(G_PRIORITY_DEFAULT, reload_later, weak, free_weak_ref);
}
} // namespace

void recover_from_web_process_crashes(WebKitWebView* webview) {
    auto* history = new crash_history;
    g_object_set_data_full(G_OBJECT(webview), history_key, history,
                           [](gpointer data) { delete static_cast<crash_history*>(data); });
    g_signal_connect(webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), history);
    g_signal_connect(webview, "notify::uri", G_CALLBACK(on_uri_changed), history);
}

} // namespace shell::gtk
