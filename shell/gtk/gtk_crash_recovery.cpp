#include "gtk_crash_recovery.hpp"

#include <optional>
#include <string>

#include "gtk_offline_page.hpp"
#include "loop/callback_guard.hpp"
#include "page_policy/gave_up_page.hpp"
#include "page_policy/offline_page.hpp"
#include "page_policy/recovery_policy.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"

namespace shell::gtk {

namespace {
constexpr const char* recovery_key = "shell-page-recovery";
using clock = recovery_policy::clock;

// The engine checks its web process only while it waits for it (an input event, a load),
// so a hung page that nobody touches would never be reported. A probe every second covers
// that case: a question about the editing state, which the page's main thread answers and
// which changes nothing. (A probe script would not do: every script the client runs takes
// the page's transient activation away, and a click landing next to one could no longer
// go fullscreen.) The engine's own report covers the player who presses keys. The probe
// runs every probe_interval (the core's, the same on both engines), and only while the
// page shows a started document: a page waiting for its server is not judged.
// The engine reports a process unresponsive after about three seconds of silence.
constexpr std::chrono::seconds engine_report_delay{3};

const char* what_happened(page_failure failure) {
    return failure == page_failure::hung ? "stopped answering" : "crashed";
}

// One web view's recovery: the policy, the liveness watch and the last address it showed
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
        cancel_deadline();
        g_cancellable_cancel(probe_cancel_);
    }

    void address_changed() {
        const char* uri = webkit_web_view_get_uri(webview_);
        if (uri && *uri) last_uri_ = uri;
    }

    // A new document: whatever was asked of the one before (possibly in another process,
    // which may never answer now) no longer counts. A load that leaves the gave-up page
    // is the player's Reload.
    void load_changed(WebKitLoadEvent event) {
        if (event == WEBKIT_LOAD_STARTED) {
            probe_sent_.reset();
            policy_.navigation_started();
            if (showing_gave_up_ && !gave_up_page_pending_) {
                showing_gave_up_ = false;
                policy_.player_reload(clock::now());
                log_event(log_line::reload(reload_cause::player_from_gave_up_page, last_uri_));
            }
        } else if (event == WEBKIT_LOAD_COMMITTED) {
            probe_sent_.reset();
            policy_.document_started();
            showing_gave_up_ = gave_up_page_pending_;
            gave_up_page_pending_ = false;
        } else if (event == WEBKIT_LOAD_FINISHED && !policy_.judges_the_page()) {
            // A load that failed before its document: the page shown stays, judged again.
            policy_.document_started();
        }
    }

    void responsiveness_changed() {
        if (webkit_web_view_get_is_web_process_responsive(webview_))
            policy_.answered();
        else
            policy_.silent_since(clock::now() - engine_report_delay);
    }

    // The process crashed or went over its memory limit.
    void process_ended(process_end end) {
        log_event(log_line::crash(end, last_uri_));
        act(page_failure::crashed, policy_.failed(page_failure::crashed, clock::now()));
    }

    void player_reload(reload_kind kind) {
        const auto now = clock::now();
        // A question the page must answer for the reload to go ahead as it is; a page still
        // loading is not judged, and its reload is a reload.
        if (!probe_sent_ && policy_.judges_the_page()) send_probe(now);
        const auto action = policy_.player_reload(now);
        const bool from_gave_up = showing_gave_up_;
        log_event(log_line::reload(
            log_line::player_reload_cause(kind, from_gave_up, action == recovery_action::end_and_reload), last_uri_));
        showing_gave_up_ = false;  // the load that follows is this reload, not a second one
        if (action == recovery_action::end_and_reload) {
            end_and_reload();
            return;
        }
        if (from_gave_up || last_uri_.empty() ||
            !webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(webview_)))
            load_last_address();
        else if (kind == reload_kind::without_cache)
            webkit_web_view_reload_bypass_cache(webview_);
        else
            webkit_web_view_reload(webview_);
        watch_deadline();
    }

private:
    static gboolean on_tick(gpointer data) {
        run_guarded([&] { static_cast<page_recovery*>(data)->tick(); });
        return G_SOURCE_CONTINUE;
    }

    static gboolean on_deadline(gpointer data) {
        auto* self = static_cast<page_recovery*>(data);
        self->deadline_source_ = 0;
        run_guarded([&] { self->tick(); });
        return G_SOURCE_REMOVE;
    }

    static void on_probe_answered(GObject* source, GAsyncResult* result, gpointer data) {
        // Any end counts, an error too (the document went away, the process died): only
        // silence is a hang. A cancelled probe's recovery may be gone already.
        GError* error = nullptr;
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result, &error);
        g_clear_error(&error);
        auto* weak = static_cast<GWeakRef*>(data);
        if (auto* webview = g_weak_ref_get(weak)) {
            if (auto* self = static_cast<page_recovery*>(g_object_get_data(G_OBJECT(webview), recovery_key))) {
                self->probe_sent_.reset();
                self->policy_.answered();
            }
            g_object_unref(webview);
        }
        g_weak_ref_clear(weak);
        delete weak;
    }

    void tick() {
        const auto now = clock::now();
        if (probe_sent_) policy_.silent_since(*probe_sent_);
        if (policy_.hang_due(now)) {
            hung();
            return;
        }
        if (!probe_sent_ && policy_.judges_the_page()) send_probe(now);
    }

    // A one-off check at the policy's deadline, which may come before the next tick.
    void watch_deadline() {
        cancel_deadline();
        const auto deadline = policy_.hang_deadline();
        if (!deadline) return;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - clock::now());
        deadline_source_ = g_timeout_add(static_cast<guint>(std::max<long long>(wait.count(), 0) + 1), on_deadline, this);
    }

    void cancel_deadline() {
        if (deadline_source_) g_source_remove(deadline_source_);
        deadline_source_ = 0;
    }

    void send_probe(clock::time_point now) {
        probe_sent_ = now;
        policy_.silent_since(now);
        auto* weak = new GWeakRef;
        g_weak_ref_init(weak, webview_);
        webkit_web_view_can_execute_editing_command(webview_, WEBKIT_EDITING_COMMAND_COPY, probe_cancel_,
                                                    on_probe_answered, weak);
    }

    void hung() {
        probe_sent_.reset();
        cancel_deadline();
        const auto now = clock::now();
        // Within the player's patience the page did not take the player's reload; the
        // hang wait did not run out.
        const bool player_asked = policy_.hang_ends_player_reload(now);
        const auto action = policy_.failed(page_failure::hung, now);
        // The player's reload, which the page did not take, goes on: it is no automatic one.
        if (player_asked) log_event(log_line::reload(reload_cause::player_page_not_answering, last_uri_));
        else log_event(log_line::hang(last_uri_));
        act(page_failure::hung, action, !player_asked);
    }

    void act(page_failure failure, recovery_action action, bool automatic = true) {
        switch (action) {
            case recovery_action::reload:
            case recovery_action::rebuild:  // no browser process of its own on this engine
                g_printerr("The page's web process %s; reloading the page.\n", what_happened(failure));
                if (automatic) log_event(log_line::reload(reload_cause::automatic, last_uri_));
                reload_soon(false);
                break;
            case recovery_action::end_and_reload:
                g_printerr("The page's web process %s; reloading the page.\n", what_happened(failure));
                if (automatic) log_event(log_line::reload(reload_cause::automatic_process_ended, last_uri_));
                end_and_reload();
                break;
            case recovery_action::give_up:
                if (!policy_gave_up_logged_) {
                    log_event(log_line::gave_up(failure, last_uri_));
                    g_printerr("The page's web process %s again (%d reloads within a minute); showing the "
                               "gave-up page.\n",
                               what_happened(failure), recovery_policy::max_reloads);
                }
                // A hung process would never take the page: it goes first.
                if (failure == page_failure::hung) webkit_web_view_terminate_web_process(webview_);
                gave_up_failure_ = failure;
                reload_soon(true);
                break;
        }
        policy_gave_up_logged_ = policy_.given_up();
    }

    void end_and_reload() {
        probe_sent_.reset();
        cancel_deadline();
        // Ended on purpose, the engine reports it as such, and process_ended never sees it.
        webkit_web_view_terminate_web_process(webview_);
        reload_soon(false);
    }

    void load_last_address() {
        if (!last_uri_.empty()) webkit_web_view_load_uri(webview_, last_uri_.c_str());
    }

    void show_gave_up_page() {
        auto page = render_gave_up_page(gave_up_page_template,
                                        gave_up_page_facts{gave_up_failure_, last_uri_, offline_page_artwork});
        if (!page) {
            // The compiled-in page is tested; should it fail, the engine's own page stays.
            g_printerr("The gave-up page could not be made: %s\n", page.error_value().message.c_str());
            return;
        }
        gave_up_page_pending_ = true;
        // Under the game's address, so that the engine's own reload goes back to the game.
        webkit_web_view_load_alternate_html(webview_, page->c_str(), last_uri_.c_str(),
                                            std::string(offline_page_base).c_str());
    }

    // On the next loop turn, out of the engine's signal emission. The web view may have
    // been destroyed with its window by then; the weak reference tells.
    struct pending_reload {
        GWeakRef webview;
        bool gave_up;
    };

    void reload_soon(bool gave_up) {
        auto* pending = new pending_reload;
        g_weak_ref_init(&pending->webview, webview_);
        pending->gave_up = gave_up;
        g_idle_add_full(G_PRIORITY_DEFAULT, reload_later, pending, [](gpointer data) {
            auto* p = static_cast<pending_reload*>(data);
            g_weak_ref_clear(&p->webview);
            delete p;
        });
    }

    static gboolean reload_later(gpointer data) {
        auto* pending = static_cast<pending_reload*>(data);
        auto* webview = static_cast<WebKitWebView*>(g_weak_ref_get(&pending->webview));
        if (!webview) return G_SOURCE_REMOVE;
        run_guarded([&] {
            auto* self = static_cast<page_recovery*>(g_object_get_data(G_OBJECT(webview), recovery_key));
            if (!self) return;
            if (pending->gave_up) {
                self->show_gave_up_page();
                return;
            }
            // Reload keeps the page's place in its history; a page that died before its
            // first commit has none, and the gave-up page is no place to stay, so the
            // address is loaded again instead.
            if (!self->showing_gave_up_ &&
                webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(webview)))
                webkit_web_view_reload(webview);
            else
                self->load_last_address();
        });
        g_object_unref(webview);
        return G_SOURCE_REMOVE;
    }

    WebKitWebView* webview_;
    recovery_policy policy_;
    bool policy_gave_up_logged_ = false;
    page_failure gave_up_failure_ = page_failure::crashed;
    bool gave_up_page_pending_ = false;  // the gave-up page is loading
    bool showing_gave_up_ = false;
    std::string last_uri_;
    guint tick_source_ = 0;
    guint deadline_source_ = 0;
    GCancellable* probe_cancel_ = g_cancellable_new();
    std::optional<clock::time_point> probe_sent_;  // a probe not yet answered
};

page_recovery* recovery_of(gpointer webview) {
    return static_cast<page_recovery*>(g_object_get_data(G_OBJECT(webview), recovery_key));
}

process_end end_of(WebKitWebProcessTerminationReason reason) {
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? process_end::out_of_memory : process_end::crashed;
}

void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason, gpointer) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    run_guarded([&] { recovery_of(webview)->process_ended(end_of(reason)); });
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

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    g_object_set_data_full(G_OBJECT(webview), recovery_key, new page_recovery(webview),
                           [](gpointer data) { delete static_cast<page_recovery*>(data); });
    g_signal_connect(webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    g_signal_connect(webview, "notify::uri", G_CALLBACK(on_uri_changed), nullptr);
    g_signal_connect(webview, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness_changed), nullptr);
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(webview, "destroy", G_CALLBACK(on_destroy), nullptr);
}
} // namespace

void reload_for_the_player(WebKitWebView* webview, reload_kind kind) {
    // The offline page has nothing of its own to reload: the site is tried again.
    if (retry_from_offline_page(webview)) return;
    if (auto* recovery = recovery_of(webview)) recovery->player_reload(kind);
    else if (kind == reload_kind::without_cache) webkit_web_view_reload_bypass_cache(webview);
    else webkit_web_view_reload(webview);
}

} // namespace shell::gtk

void shell::feature::recover_from_process_failures(const setup& on) { gtk::install(on); }
