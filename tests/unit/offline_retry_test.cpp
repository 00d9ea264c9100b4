// The offline page's retry state: the schedule over failures in a row, which arriving
// document is the offline page, and when a due attempt goes ahead.

#include <gtest/gtest.h>

#include "page_policy/offline_page.hpp"
#include "page_policy/offline_retry.hpp"

namespace {

using namespace std::chrono_literals;

TEST(OfflineRetry, FailuresInARowFollowTheScheduleAndAnAnswerStartsItOver) {
    shell::offline_retry state;
    for (const auto expected : {2s, 4s, 8s, 16s, 30s, 30s}) {
        EXPECT_EQ(state.load_failed(), expected);
        state.page_loading();
        state.page_arrived(true);
    }
    EXPECT_EQ(state.failures(), 6u);
    state.site_answered();
    EXPECT_EQ(state.failures(), 0u);
    EXPECT_EQ(state.load_failed(), 2s);
}

TEST(OfflineRetry, TheOfflinePagesOwnDocumentIsToldApartFromTheSites) {
    shell::offline_retry state;
    EXPECT_FALSE(state.awaiting_page());
    state.load_failed();
    state.page_loading();
    EXPECT_TRUE(state.awaiting_page());
    state.page_arrived(true);
    EXPECT_FALSE(state.awaiting_page());

    state.load_failed();
    state.page_loading();
    state.page_not_loaded();
    EXPECT_FALSE(state.awaiting_page());
}

TEST(OfflineRetry, AnAttemptGoesAheadOnlyWhileThePageShowsAndNothingLoads) {
    struct step_case {
        const char* name;
        bool page_loaded;
        bool shown;
        bool answered_after;
        bool loading;
        bool expected;
    };
    const step_case cases[] = {
        {"page showing, idle", true, true, false, false, true},
        {"page showing, player's retry loading", true, true, false, true, false},
        {"page failed to show", true, false, false, false, false},
        {"page never loaded", false, false, false, false, false},
        {"site answered since", true, true, true, false, false},
    };
    for (const auto& c : cases) {
        shell::offline_retry state;
        state.load_failed();
        state.page_loading();
        if (c.page_loaded) state.page_arrived(c.shown);
        else state.page_not_loaded();
        if (c.answered_after) state.site_answered();
        EXPECT_EQ(state.attempt_due(c.loading), c.expected) << c.name;
    }
}

TEST(OfflineRetry, ThePlayersReloadTriesTheSiteOnlyWhileThePageShows) {
    struct reload_case {
        const char* name;
        int failures;      // failed loads before the reload, each showing the page unless told
        bool page_shown;   // the last offline page arrived and shows
        bool answered;     // the site answered since
        bool tries_the_site;
    };
    const reload_case cases[] = {
        {"no failure: the page's own reload", 0, false, false, false},
        {"the offline page shows", 1, true, false, true},
        {"the offline page shows after several failures", 4, true, false, true},
        {"the offline page is still loading", 1, false, false, false},
        {"the site answered since", 2, true, true, false},
    };
    for (const auto& c : cases) {
        shell::offline_retry state;
        for (int i = 0; i < c.failures; ++i) {
            state.load_failed();
            state.page_loading();
            if (i + 1 < c.failures || c.page_shown) state.page_arrived(true);
        }
        if (c.answered) state.site_answered();
        EXPECT_EQ(state.player_reload_tries_the_site(), c.tries_the_site) << c.name;
        // A reload that failed again goes on with the schedule: the failures are not forgotten.
        if (c.tries_the_site) EXPECT_EQ(state.load_failed(), shell::offline_retry_delay(c.failures + 1)) << c.name;
    }
}

} // namespace
