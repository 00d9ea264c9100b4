#include "gtk_crash_recovery.hpp"

#include <optional>
#include <string>

#include "loop/callback_guard.hpp"
#include "page_policy/reload_budget.hpp"

namespace shell::gtk {

namespace {
constexpr const char* recovery_key = "shell-page-recovery";
using clock = reload_budget::clock;

// The engine checks its web process only while it waits for it (an input event, a load),
// so a hung page that nobody touches would never be reported. A probe every second covers
// that case: a question about the editing state, which the page's main thread answers and
// which changes nothing. (A probe script would not do: every script the client runs takes
// the page's transient activation away, and a click landing next to one could no longer
// go fullscreen.) The engine's own report covers the player who presses keys.
constexpr std::chrono::seconds probe_interval{1};
// The engine reports a process unresponsive after about three seconds of silence.
constexpr std::chrono::seconds engine_report_delay{3};

// One web view's recovery: its budget, its liveness watch and the last address it showed
// or was loading (the engine forgets its address when the process dies).
class page_recovery {
public:
    explicit page_recovery(WebKitWebView* webview) : webview_(webview) {
        tick_source_ = g_timeout_add_seconds(static_cast<guint>(probe_interval.count()), on_tick, this);
    }
    ~page_recovery() {
        stop_watching();
        g_object_unref(probe_cancel_);
    }
    page_recovery(const page_recovery&) = delete;
    page_recovery& operator=(const page_recovery&) = delete;

    // The web view is going away: no more probes into it.
    void stop_watching() {
        if (tick_source_) g_source_remove(tick_source_);
        tick_source_ = 0;
        g_cancellable_cancel(probe_cancel_);
    }

    void address_changed() {
        const char* uri = webkit_web_view_get_uri(webview_);
        if (uri && *uri) last_uri_ = uri;
    }

    // A new document: whatever was asked of the one before (possibly in another process,
    // which may never answer now) no longer counts.
    void load_changed(WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_COMMITTED) return;
        probe_sent_.reset();
        unresponsive_since_.reset();
    }

    void responsiveness_changed() {
        if (webkit_web_view_get_is_web_process_responsive(webview_))
            unresponsive_since_.reset();
        else if (!unresponsive_since_)
            unresponsive_since_ = clock::now() - engine_report_delay;
    }

    // The process crashed or went over its memory limit.
    void process_ended(const char* what) {
        if (!take_reload(what)) return;
        reload_soon();
    }

private:
    static gboolean on_tick(gpointer data) {
        run_guarded([&] { static_cast<page_recovery*>(data)->tick(); });
        return G_SOURCE_CONTINUE;
    }

    static void on_probe_answered(GObject* source, GAsyncResult* result, gpointer data) {
        // Any end counts, an error too (the document went away, the process died): only
        // silence is a hang. A cancelled probe's recovery may be gone already.
        GError* error = nullptr;
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result, &error);
        g_clear_error(&error);
        auto* weak = static_cast<GWeakRef*>(data);
        if (auto* webview = g_weak_ref_get(weak)) {
            if (auto* self = static_cast<page_recovery*>(g_object_get_data(G_OBJECT(webview), recovery_key)))
                self->probe_sent_.reset();
            g_object_unref(webview);
        }
        g_weak_ref_clear(weak);
        delete weak;
    }

    void tick() {
        const auto now = clock::now();
        const bool probe_overdue = probe_sent_ && now - *probe_sent_ >= hang_wait;
        const bool engine_overdue = unresponsive_since_ && now - *unresponsive_since_ >= hang_wait;
        if (probe_overdue || engine_overdue) {
            hung();
            return;
        }
        if (!probe_sent_) send_probe(now);
    }

    void send_probe(clock::time_point now) {
        probe_sent_ = now;
        auto* weak = new GWeakRef;
        g_weak_ref_init(weak, webview_);
        webkit_web_view_can_execute_editing_command(webview_, WEBKIT_EDITING_COMMAND_COPY, probe_cancel_,
                                                    on_probe_answered, weak);
    }

    void hung() {
        probe_sent_.reset();
        unresponsive_since_.reset();
        if (!take_reload("stopped answering")) return;
        // Ended on purpose, the engine reports it as such, and process_ended never sees it.
        webkit_web_view_terminate_web_process(webview_);
        reload_soon();
    }

    // True, and counted, when one more automatic reload fits the budget.
    bool take_reload(const char* what) {
        if (!budget_.take(clock::now())) {
            if (!gave_up_)
                g_printerr("The page's web process %s again (%d reloads within a minute); not reloading it any more.\n",
                           what, reload_budget::max_reloads);
            gave_up_ = true;
            return false;
        }
        gave_up_ = false;
        g_printerr("The page's web process %s; reloading the page.\n", what);
        return true;
    }

    // On the next loop turn, out of the engine's signal emission. The web view may have
    // been destroyed with its window by then; the weak reference tells.
    void reload_soon() {
        auto* weak = new GWeakRef;
        g_weak_ref_init(weak, webview_);
        g_idle_add_full(G_PRIORITY_DEFAULT, reload_later, weak, [](gpointer data) {
            auto* ref = static_cast<GWeakRef*>(data);
            g_weak_ref_clear(ref);
            delete ref;
        });
    }

    static gboolean reload_later(gpointer data) {
        auto* webview = static_cast<WebKitWebView*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
        if (!webview) return G_SOURCE_REMOVE;
        run_guarded([&] {
            auto* self = static_cast<page_recovery*>(g_object_get_data(G_OBJECT(webview), recovery_key));
            // Reload keeps the page's place in its history; a page that died before its
            // first commit has none, so its address is loaded again instead.
            if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(webview)))
                webkit_web_view_reload(webview);
            else if (self && !self->last_uri_.empty())
                webkit_web_view_load_uri(webview, self->last_uri_.c_str());
        });
        g_object_unref(webview);
        return G_SOURCE_REMOVE;
    }

    WebKitWebView* webview_;
    reload_budget budget_;
    bool gave_up_ = false;
    std::string last_uri_;
    guint tick_source_ = 0;
    GCancellable* probe_cancel_ = g_cancellable_new();
    std::optional<clock::time_point> probe_sent_;         // a probe not yet answered
    std::optional<clock::time_point> unresponsive_since_;  // when the engine's silence began
};

page_recovery* recovery_of(gpointer webview) {
    return static_cast<page_recovery*>(g_object_get_data(G_OBJECT(webview), recovery_key));
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit" : "crashed";
}

void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason, gpointer) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    run_guarded([&] { recovery_of(webview)->process_ended(reason_text(reason)); });
}

void on_uri_changed(GObject* webview, GParamSpec*, gpointer) {
    run_guarded([&] { recovery_of(webview)->address_changed(); });
}

void on_responsiveness_changed(GObject* webview, GParamSpec*, gpointer) {
    run_guarded([&] { recovery_of(webview)->responsiveness_changed(); });
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer) {
    run_guarded([&] { recovery_of(webview)->load_changed(event); });
}

void on_destroy(GtkWidget* webview, gpointer) {
    run_guarded([&] { recovery_of(webview)->stop_watching(); });
}
} // namespace

void recover_from_web_process_failures(WebKitWebView* webview) {
    g_object_set_data_full(G_OBJECT(webview), recovery_key, new page_recovery(webview),
                           [](gpointer data) { delete static_cast<page_recovery*>(data); });
    g_signal_connect(webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    g_signal_connect(webview, "notify::uri", G_CALLBACK(on_uri_changed), nullptr);
    g_signal_connect(webview, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness_changed), nullptr);
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(webview, "destroy", G_CALLBACK(on_destroy), nullptr);
}

} // namespace shell::gtk
