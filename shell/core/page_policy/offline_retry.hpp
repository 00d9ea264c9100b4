#pragma once
// The offline page's state for one web view, apart from the engine: counts the site's
// failed loads in a row, tells the wait before the next automatic attempt, and tells
// which arriving document is the offline page itself. The backend owns the timer.

#include <chrono>

namespace shell {

class offline_retry {
public:
    // A load of the site failed: the wait before the next automatic attempt
    // (offline_retry_delay of the failures in a row).
    std::chrono::seconds load_failed();
    // The offline page is being loaded; the document it brings is ours, not the site's.
    void page_loading() { own_page_pending_ = true; }
    // Loading the offline page could not even start.
    void page_not_loaded() { own_page_pending_ = false; }
    // Whether the next document to arrive is the offline page.
    bool awaiting_page() const { return own_page_pending_; }
    // The offline page's load ended; `shown` false when the engine reports it failed.
    void page_arrived(bool shown);
    // The site (or any other page) answered: the schedule starts over. The backend drops
    // its planned attempt.
    void site_answered();
    // Whether an attempt that falls due now goes ahead: only while the offline page shows
    // and no load is under way (the player's Retry ends in the site or in the next failure,
    // which plans its own attempt; starting another would cancel it).
    bool attempt_due(bool loading) const { return offline_shown_ && !loading; }
    // Whether the player's reload (F5, Ctrl+R) tries the site at once, as Retry does: while
    // the offline page shows, it has nothing of its own to reload, and the schedule goes on
    // should the site still not answer. Otherwise the reload is the page's.
    bool player_reload_tries_the_site() const { return offline_shown_; }

    unsigned failures() const { return failures_; }

private:
    unsigned failures_ = 0;
    bool own_page_pending_ = false;
    bool offline_shown_ = false;
};

} // namespace shell
