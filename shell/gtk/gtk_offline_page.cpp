#include "gtk_offline_page.hpp"

#include "gtk_guard.hpp"

namespace shell::gtk {

namespace {
constexpr const char* watch_key = "shell-offline-watch";

class offline_watch {
public:
    offline_watch(WebKitWebView* webview, std::string start_address)
        : webview_(webview), start_address_(std::move(start_address)) {}
    ~offline_watch() { cancel_retry(); }
    offline_watch(const offline_watch&) = delete;
    offline_watch& operator=(const offline_watch&) = delete;

    // A main-frame load failed for `reason`: shows the page and plans the next attempt.
    // False when the page could not be made, so the engine's own page stays.
    bool failed(unreachable_reason reason, const char* failing_uri) {
        ++failures_;
        const auto delay = offline_retry_delay(failures_);
        auto page = render_offline_page(offline_page_template,
                                        offline_page_facts{reason, start_address_, delay, offline_page_artwork});
        if (!page) return false;
        own_load_pending_ = true;
        webkit_web_view_load_alternate_html(webview_, page->c_str(), failing_uri, std::string(offline_page_base).c_str());
        cancel_retry();
        retry_source_ = g_timeout_add_seconds(static_cast<guint>(delay.count()), retry_now, this);
        return true;
    }

    void load_changed(WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_COMMITTED) return;
        if (own_load_pending_) {
            own_load_pending_ = false;
            offline_shown_ = true;
            return;
        }
        // A document of the site (or any other) arrived: the schedule starts over.
        offline_shown_ = false;
        failures_ = 0;
        cancel_retry();
    }

    // Drops the planned attempt, if any (also when the web view goes away).
    void cancel_retry() {
        if (retry_source_) g_source_remove(retry_source_);
        retry_source_ = 0;
    }

private:
    static gboolean retry_now(gpointer data) {
        auto* self = static_cast<offline_watch*>(data);
        self->retry_source_ = 0;
        // A load under way (the player pressed Retry) ends in a commit or in the next failure,
        // which plans its own attempt; starting another would cancel it.
        run_guarded([&] {
            if (self->offline_shown_ && !webkit_web_view_is_loading(self->webview_))
                webkit_web_view_load_uri(self->webview_, self->start_address_.c_str());
        });
        return G_SOURCE_REMOVE;
    }

    WebKitWebView* webview_;
    std::string start_address_;
    unsigned failures_ = 0;       // failed loads in a row
    guint retry_source_ = 0;
    bool own_load_pending_ = false;  // our page is being loaded; its commit is not the site's
    bool offline_shown_ = false;
};

offline_watch* watch_of(WebKitWebView* webview) {
    return static_cast<offline_watch*>(g_object_get_data(G_OBJECT(webview), watch_key));
}

gboolean on_load_failed(WebKitWebView* webview, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
    return guarded_answer(FALSE, [&]() -> gboolean {
        // Nothing failed for the player; left alone, the engine would show "Operation was cancelled".
        if (is_cancellation(error)) return TRUE;
        const auto reason = unreachable_reason_for(error);
        if (!reason) return FALSE;
        return watch_of(webview)->failed(*reason, failing_uri) ? TRUE : FALSE;
    });
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer) {
    run_guarded([&] { watch_of(webview)->load_changed(event); });
}

void on_destroy(GtkWidget* webview, gpointer) {
    run_guarded([&] { watch_of(WEBKIT_WEB_VIEW(webview))->cancel_retry(); });
}
} // namespace

bool is_cancellation(const GError* error) {
    return error && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                     g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                     g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
}

std::optional<unreachable_reason> unreachable_reason_for(const GError* error) {
    if (!error) return unreachable_reason::other;
    if (error->domain == WEBKIT_POLICY_ERROR) return std::nullopt;
    if (error->domain == WEBKIT_NETWORK_ERROR)
        return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? std::nullopt : std::optional(unreachable_reason::other);
    if (error->domain == G_RESOLVER_ERROR)
        // A temporary failure is the resolver not reaching any name server.
        return error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE ? unreachable_reason::offline
                                                                 : unreachable_reason::name_not_resolved;
    if (error->domain == G_TLS_ERROR) return unreachable_reason::tls_problem;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CANCELLED: return std::nullopt;
            case G_IO_ERROR_CONNECTION_REFUSED: return unreachable_reason::connection_refused;
            case G_IO_ERROR_HOST_NOT_FOUND: return unreachable_reason::name_not_resolved;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE: return unreachable_reason::offline;
            default: return unreachable_reason::other;
        }
    }
    return unreachable_reason::other;
}

void show_offline_page_on_failure(WebKitWebView* webview, std::string start_address) {
    g_object_set_data_full(G_OBJECT(webview), watch_key, new offline_watch(webview, std::move(start_address)),
                           [](gpointer watch) { delete static_cast<offline_watch*>(watch); });
    // An untrusted certificate comes here too: with no handler of its own,
    // "load-failed-with-tls-errors" passes the failure on as a G_TLS_ERROR. (Loading our page
    // from inside that signal made the engine report a crashed web process here.)
    g_signal_connect(webview, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(webview, "destroy", G_CALLBACK(on_destroy), nullptr);
}

} // namespace shell::gtk
