#include "gtk_offline_page.hpp"

#include <optional>
#include <string>

#include "gtk_load_error.hpp"
#include "loop/callback_guard.hpp"
#include "page_policy/offline_page.hpp"
#include "page_policy/offline_retry.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"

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
        const auto delay = state_.load_failed();
        log_event(log_line::load_error(failing_uri ? failing_uri : "", reason, delay));
        auto page = render_offline_page(offline_page_template,
                                        offline_page_facts{reason, start_address_, delay, offline_page_artwork});
        if (!page) return false;
        state_.page_loading();
        webkit_web_view_load_alternate_html(webview_, page->c_str(), failing_uri, std::string(offline_page_base).c_str());
        cancel_retry();
        retry_source_ = g_timeout_add_seconds(static_cast<guint>(delay.count()), retry_now, this);
        return true;
    }

    void load_changed(WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_COMMITTED) return;
        if (state_.awaiting_page()) {
            state_.page_arrived(true);
            return;
        }
        // A document of the site (or any other) arrived: the schedule starts over.
        state_.site_answered();
        cancel_retry();
    }

    // The player's reload: while the offline page shows, the site is tried at once.
    bool player_reload() {
        if (!state_.player_reload_tries_the_site()) return false;
        log_event(log_line::reload(reload_cause::player, start_address_));
        cancel_retry();
        webkit_web_view_load_uri(webview_, start_address_.c_str());
        return true;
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
        run_guarded([&] {
            if (self->state_.attempt_due(webkit_web_view_is_loading(self->webview_)))
                webkit_web_view_load_uri(self->webview_, self->start_address_.c_str());
        });
        return G_SOURCE_REMOVE;
    }

    WebKitWebView* webview_;
    std::string start_address_;
    offline_retry state_;
    guint retry_source_ = 0;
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

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    std::string start_address = on.game_site.href();
    g_object_set_data_full(G_OBJECT(webview), watch_key, new offline_watch(webview, std::move(start_address)),
                           [](gpointer watch) { delete static_cast<offline_watch*>(watch); });
    // An untrusted certificate comes here too: with no handler of its own,
    // "load-failed-with-tls-errors" passes the failure on as a G_TLS_ERROR. (Loading our page
    // from inside that signal made the engine report a crashed web process here.)
    g_signal_connect(webview, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(webview, "destroy", G_CALLBACK(on_destroy), nullptr);
}
} // namespace

bool retry_from_offline_page(WebKitWebView* webview) {
    auto* watch = watch_of(webview);
    return watch && watch->player_reload();
}

} // namespace shell::gtk

void shell::feature::show_offline_page_on_failure(const setup& on) { gtk::install(on); }
