#pragma once
// What a window does when the engine's processes fail under the game page: reload it,
// build a new web view, or give up and show the client's own page. One budget for every
// failure, so that a page that keeps killing or freezing its process is not reloaded for
// ever; one bounded wait before a silent page counts as hung, the same on both engines.
// The backend keeps the timers and the engine calls; this keeps the counting.

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>

namespace shell {

// How the page failed.
enum class page_failure {
    crashed,       // its content process ended (crash, memory limit); the web view stays usable
    hung,          // its content process stopped answering for the hang wait
    browser_lost,  // the engine's browser process ended and took the web view with it
};

enum class recovery_action {
    reload,          // load the page again in the same web view
    end_and_reload,  // the page's process is alive but silent: end it (or drop the web view
                     // holding it, where the engine cannot end it), then load the page again
    rebuild,         // a new web view in a new engine environment, then the page
    give_up,         // show the client's own page with Reload; the window stays
};

// The words for the support log: "crashed", "hung", "browser process lost".
std::string_view page_failure_name(page_failure failure);
std::string_view recovery_action_name(recovery_action action);

// How long a page may go without answering before it counts as hung. A game's heavy
// moments (parsing a level, compiling shaders) take a few seconds; ten is when browsers
// offer to stop a page's script, and a player is by then sure the game is stuck. An
// engine that reports silence early (WebView2 reports a page that is only busy) has the
// same ten seconds counted from its first report.
inline constexpr std::chrono::seconds hang_wait{10};

// After the player asks for a reload, how long a silent page is waited for before its
// process is ended. A page that answers at all answers a question in milliseconds.
inline constexpr std::chrono::milliseconds player_reload_patience{500};

// How often a page that shows a started document is asked a question it answers at once
// when it runs at all. An engine reports a silent page only when input waits for it, so a
// hung game nobody touches is found by asking.
inline constexpr std::chrono::seconds probe_interval{1};

// After the engine's browser process ended, how long the new environment waits for the
// engine's word that the old one has let go of the profile (WebView2's
// BrowserProcessExited) before it is made anyway.
inline constexpr std::chrono::seconds browser_exit_wait{5};

class recovery_policy {
public:
    using clock = std::chrono::steady_clock;
    static constexpr int max_reloads = 3;
    static constexpr std::chrono::seconds budget_window{60};

    // The page failed as told at `now`: counted in the budget; past it, give_up, and
    // give_up again for every later failure until the player reloads. A hang that ends a
    // player's reload (found within the hang wait after it) is not counted: the player
    // asked for that reload.
    recovery_action failed(page_failure failure, clock::time_point now);
    // Whether a hang found at `now` would end a reload the player asked for: the page did
    // not answer the player's reload, which is not the hang detector's finding.
    bool hang_ends_player_reload(clock::time_point now) const;

    // The player asked for a reload (F5, Ctrl+R, or Reload on the client's page): a new
    // budget. During a navigation a plain reload with nothing awaited (the page is not
    // judged until its document starts). A page already silent for the player's patience has its process ended at once;
    // otherwise an ordinary reload, and the page gets the patience to answer
    // (hang_deadline), since a hung page would never take the reload.
    recovery_action player_reload(clock::time_point now);

    // The page's silence: the engine's first report that it stopped answering, or a
    // question it has not answered, began at `since` (the earliest one counts).
    void silent_since(clock::time_point since);
    // The page answered, or a new document arrived: no silence, no reload awaited.
    void answered();

    // A navigation of the top document began. Until its document starts the page is not
    // judged: a question asked now is answered by the next document once it starts
    // (WebView2 runs it there), however slow the server is. Silence so far goes, and so
    // does a player's reload waiting for an answer: the page is loading anew.
    void navigation_started();
    // The navigation's document started (or the navigation ended without one): judged
    // from now, with nothing outstanding.
    void document_started();
    // Whether the page shows a started document, which a question judges.
    bool judges_the_page() const { return !navigating_; }

    // When the silence becomes a hang, if the page is silent: `hang_wait` after it began,
    // or sooner once the player asked for a reload. The backend then calls
    // failed(page_failure::hung).
    std::optional<clock::time_point> hang_deadline() const;
    bool hang_due(clock::time_point now) const;

    // Whether the last answer was give_up and no player reload came since.
    bool given_up() const { return given_up_; }
    // Failures counted within the budget window ending at `now`.
    int failures_within_window(clock::time_point now);

private:
    void forget_old(clock::time_point now);

    std::deque<clock::time_point> failures_;  // oldest first
    std::optional<clock::time_point> silent_since_;
    std::optional<clock::time_point> player_reload_at_;  // a player's reload not yet answered
    bool given_up_ = false;
    bool navigating_ = false;
};

} // namespace shell
