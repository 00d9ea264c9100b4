// Recovery from crashes, hangs and a lost browser process: sequences of failures and
// player reloads against the one budget (three within any minute), and the bounded wait
// before a silent page counts as hung.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "page_policy/recovery_policy.hpp"

namespace {

using shell::page_failure;
using shell::recovery_action;
using shell::recovery_policy;
using namespace std::chrono_literals;

using ms = std::chrono::milliseconds;
const auto start = recovery_policy::clock::time_point{} + 1h;

enum class step_kind { crash, hang, browser, player };

struct step {
    ms at;
    step_kind kind;
    recovery_action expected;
};

recovery_action apply(recovery_policy& policy, const step& s) {
    const auto now = start + s.at;
    switch (s.kind) {
        case step_kind::crash: return policy.failed(page_failure::crashed, now);
        case step_kind::hang: return policy.failed(page_failure::hung, now);
        case step_kind::browser: return policy.failed(page_failure::browser_lost, now);
        case step_kind::player: return policy.player_reload(now);
    }
    return recovery_action::give_up;
}

constexpr auto crash = step_kind::crash;
constexpr auto hang = step_kind::hang;
constexpr auto browser = step_kind::browser;
constexpr auto player = step_kind::player;
constexpr auto reload = recovery_action::reload;
constexpr auto end_and_reload = recovery_action::end_and_reload;
constexpr auto rebuild = recovery_action::rebuild;
constexpr auto give_up = recovery_action::give_up;

TEST(RecoveryPolicy, FailureSequencesAgainstTheBudget) {
    struct sequence {
        const char* name;
        std::vector<step> steps;
    };
    const sequence sequences[] = {
        {"each failure has its own way back",
         {{0s, crash, reload}, {1s, hang, end_and_reload}, {2s, browser, rebuild}}},
        {"a fourth crash within the minute gives up",
         {{0s, crash, reload}, {10s, crash, reload}, {20s, crash, reload}, {30s, crash, give_up}}},
        {"crashes and hangs share the budget",
         {{0s, hang, end_and_reload}, {5s, crash, reload}, {15s, browser, rebuild}, {16s, hang, give_up}}},
        {"once given up, later failures give up too, even after the minute",
         {{0s, crash, reload}, {1s, crash, reload}, {2s, crash, reload}, {3s, hang, give_up},
          {120s, crash, give_up}, {600s, browser, give_up}}},
        {"a failure drops out of the budget a minute after it",
         {{0s, crash, reload}, {10s, crash, reload}, {20s, crash, reload}, {60s, crash, reload},
          {61s, crash, give_up}}},
        {"failures spread out are always reloaded",
         {{0s, crash, reload}, {25s, hang, end_and_reload}, {50s, crash, reload}, {75s, crash, reload},
          {100s, hang, end_and_reload}, {125s, crash, reload}, {150s, browser, rebuild}, {175s, crash, reload}}},
        {"the player's reload after giving up starts a new budget",
         {{0s, hang, end_and_reload}, {11s, hang, end_and_reload}, {22s, hang, end_and_reload},
          {33s, hang, give_up}, {40s, player, reload}, {51s, hang, end_and_reload}, {52s, crash, reload},
          {53s, crash, reload}, {54s, crash, give_up}}},
        {"the player's reload before giving up starts a new budget too",
         {{0s, crash, reload}, {1s, crash, reload}, {2s, crash, reload}, {3s, player, reload}, {4s, crash, reload},
          {5s, crash, reload}, {6s, crash, reload}, {7s, crash, give_up}}},
    };
    for (const auto& seq : sequences) {
        recovery_policy policy;
        for (std::size_t i = 0; i < seq.steps.size(); ++i)
            EXPECT_EQ(apply(policy, seq.steps[i]), seq.steps[i].expected) << seq.name << ", step " << i;
        EXPECT_EQ(policy.given_up(), seq.steps.back().expected == give_up) << seq.name;
    }
}

// When a silent page counts as hung, and what the player's reload does to a silent page.
TEST(RecoveryPolicy, SilenceBecomesAHangAfterTheBoundedWaitOrAtOnceOnThePlayersReload) {
    enum class event { silent, answered, player };
    struct row {
        const char* name;
        std::vector<std::pair<ms, event>> events;
        std::optional<ms> deadline;               // hang_deadline afterwards, from start
        std::optional<recovery_action> last_answer;  // the last player reload's answer
    };
    const row rows[] = {
        {"never silent", {}, std::nullopt, std::nullopt},
        {"silent: ten seconds", {{2s, event::silent}}, 12s, std::nullopt},
        {"the earliest silence counts", {{2s, event::silent}, {5s, event::silent}, {1s, event::silent}}, 11s,
         std::nullopt},
        {"an answer ends the silence", {{2s, event::silent}, {4s, event::answered}}, std::nullopt, std::nullopt},
        {"silent again after an answer", {{2s, event::silent}, {4s, event::answered}, {6s, event::silent}}, 16s,
         std::nullopt},
        {"F5 a second into a hang ends the page at once",
         {{2s, event::silent}, {3s, event::player}}, std::nullopt, end_and_reload},
        {"F5 on a page silent for under the patience: it gets the patience",
         {{2s, event::silent}, {ms(2200), event::player}}, ms(2700), reload},
        {"F5 on a page that answers: a plain reload, nothing awaited", {{3s, event::player}}, std::nullopt, reload},
        {"F5, then the page falls silent: the patience runs from the silence",
         {{3s, event::player}, {ms(3100), event::silent}}, ms(3600), reload},
        {"F5 answered by the page: the ten seconds hold again",
         {{3s, event::player}, {ms(3010), event::answered}, {4s, event::silent}}, 14s, reload},
    };
    for (const auto& r : rows) {
        recovery_policy policy;
        std::optional<recovery_action> answer;
        for (const auto& [at, e] : r.events) {
            switch (e) {
                case event::silent: policy.silent_since(start + at); break;
                case event::answered: policy.answered(); break;
                case event::player: answer = policy.player_reload(start + at); break;
            }
        }
        const auto deadline = policy.hang_deadline();
        EXPECT_EQ(deadline.has_value(), r.deadline.has_value()) << r.name;
        if (deadline && r.deadline) {
            EXPECT_EQ(*deadline - start, *r.deadline) << r.name;
            EXPECT_FALSE(policy.hang_due(*deadline - 1ms)) << r.name;
            EXPECT_TRUE(policy.hang_due(*deadline)) << r.name;
        }
        EXPECT_EQ(answer, r.last_answer) << r.name;
    }
}

// A page that is loading is not judged: a question asked during a navigation is answered
// by the next document once it starts, however slow its server.
TEST(RecoveryPolicy, APageIsJudgedOnlyOnceItsDocumentStarted) {
    enum class event { silent, navigation, document, player };
    struct row {
        const char* name;
        std::vector<std::pair<ms, event>> events;
        bool judges;                                 // judges_the_page afterwards
        std::optional<ms> deadline;                  // hang_deadline afterwards, from start
        std::optional<recovery_action> last_answer;  // the last player reload's answer
    };
    const row rows[] = {
        {"a navigation: not judged until its document", {{1s, event::navigation}}, false, std::nullopt,
         std::nullopt},
        {"silence before the navigation goes with the document left",
         {{1s, event::silent}, {2s, event::navigation}}, false, std::nullopt, std::nullopt},
        {"F5 while loading is a plain reload, nothing awaited",
         {{1s, event::navigation}, {2s, event::player}}, false, std::nullopt, reload},
        {"F5 while loading after a question went unanswered: still a plain reload",
         {{ms(900), event::silent}, {1s, event::navigation}, {2s, event::player}}, false, std::nullopt, reload},
        {"a player's reload awaiting its answer goes with the document left",
         {{1s, event::silent}, {ms(1100), event::player}, {ms(1200), event::navigation}}, false, std::nullopt,
         reload},
        {"the engine's own report during a navigation still counts",
         {{1s, event::navigation}, {2s, event::silent}}, false, 12s, std::nullopt},
        {"the document started: judged again, from nothing",
         {{1s, event::navigation}, {2s, event::silent}, {4s, event::document}}, true, std::nullopt, std::nullopt},
        {"judged again: F5 on a silent page ends it",
         {{1s, event::navigation}, {4s, event::document}, {5s, event::silent}, {6s, event::player}}, true,
         std::nullopt, end_and_reload},
    };
    for (const auto& r : rows) {
        recovery_policy policy;
        EXPECT_TRUE(policy.judges_the_page()) << r.name;
        std::optional<recovery_action> answer;
        for (const auto& [at, e] : r.events) {
            switch (e) {
                case event::silent: policy.silent_since(start + at); break;
                case event::navigation: policy.navigation_started(); break;
                case event::document: policy.document_started(); break;
                case event::player: answer = policy.player_reload(start + at); break;
            }
        }
        EXPECT_EQ(policy.judges_the_page(), r.judges) << r.name;
        const auto deadline = policy.hang_deadline();
        EXPECT_EQ(deadline.has_value(), r.deadline.has_value()) << r.name;
        if (deadline && r.deadline) EXPECT_EQ(*deadline - start, *r.deadline) << r.name;
        EXPECT_EQ(answer, r.last_answer) << r.name;
    }
}

TEST(RecoveryPolicy, AHangThePlayersReloadEndedIsNotCounted) {
    recovery_policy policy;
    policy.silent_since(start);
    EXPECT_FALSE(policy.hang_ends_player_reload(start + 10s));  // the hang wait's own finding
    policy.answered();
    EXPECT_EQ(policy.failed(page_failure::crashed, start), reload);
    EXPECT_EQ(policy.failed(page_failure::crashed, start + 1s), reload);
    EXPECT_EQ(policy.player_reload(start + 2s), reload);  // a new budget
    policy.silent_since(start + 2s);
    ASSERT_TRUE(policy.hang_due(start + 3s));
    EXPECT_TRUE(policy.hang_ends_player_reload(start + 3s));
    EXPECT_EQ(policy.failed(page_failure::hung, start + 3s), end_and_reload);
    EXPECT_FALSE(policy.hang_ends_player_reload(start + 3s));
    EXPECT_EQ(policy.failures_within_window(start + 3s), 0);
    // The silence and the awaited reload went with it.
    EXPECT_FALSE(policy.hang_deadline());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(policy.failed(page_failure::crashed, start + 4s + i * 1s), reload) << i;
    EXPECT_EQ(policy.failed(page_failure::crashed, start + 8s), give_up);
}

TEST(RecoveryPolicy, EachFailureAndActionHasALogWord) {
    for (const auto f : {page_failure::crashed, page_failure::hung, page_failure::browser_lost})
        EXPECT_FALSE(shell::page_failure_name(f).empty());
    EXPECT_EQ(shell::page_failure_name(page_failure::hung), "hung");
    EXPECT_EQ(shell::recovery_action_name(give_up), "give up");
    EXPECT_NE(shell::recovery_action_name(reload), shell::recovery_action_name(end_and_reload));
}

} // namespace
