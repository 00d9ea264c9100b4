// The permission questions of one web view, as scripts of events (requests, the player's
// replies, the window going) and what the backend is told to do after each: one dialog at
// a time in the order first asked, one answer for every request of a kind, what is kept,
// what the log says, and nothing asked once the window is gone.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "page_policy/permission_questions.hpp"

namespace {

using shell::permission_answer;
using shell::permission_answers;
using shell::permission_kind;
using shell::permission_reply;
using shell::permission_requester;
using shell::permission_steps;

constexpr const char* game = "https://play.quillabront.com";
constexpr auto notifications = permission_kind::notifications;
constexpr auto microphone = permission_kind::microphone;
constexpr auto camera = permission_kind::camera;
constexpr auto pointer_lock = permission_kind::pointer_lock;

shell::permission_questions make_questions() {
    return shell::permission_questions(*shell::url::parse("https://play.quillabront.com/world/"));
}

// One event of a script.
struct event {
    enum { request, reply, gone } what;
    shell::permission_request_id id = 0;
    std::vector<permission_kind> kinds;
    permission_requester requester = permission_requester::top_document;
    permission_reply answer = permission_reply::closed;
};
event request(shell::permission_request_id id, std::vector<permission_kind> kinds,
              permission_requester requester = permission_requester::top_document) {
    return {event::request, id, std::move(kinds), requester};
}
event reply(permission_reply answer) { return {event::reply, 0, {}, {}, answer}; }
event gone() { return {event::gone}; }

// What the steps after one event must be.
struct expected {
    std::vector<std::pair<shell::permission_request_id, bool>> settled;
    std::optional<permission_kind> ask;
    std::optional<std::pair<permission_kind, permission_answer>> keep;
    std::vector<std::string> log;
};

struct script {
    const char* name;
    std::vector<std::pair<event, expected>> steps;
};

// The entries' texts; every one is the permission event's.
std::vector<std::string> texts_of(const std::vector<shell::support_entry>& entries) {
    std::vector<std::string> texts;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.event, shell::support_event::permission) << entry.text;
        texts.push_back(entry.text);
    }
    return texts;
}

TEST(PermissionQuestions, ScriptsOfRequestsAndReplies) {
    const auto granted = permission_answer::granted;
    const auto denied = permission_answer::denied;
    const script scripts[] = {
        {"one request, allowed and kept",
         {{request(1, {notifications}), {{}, notifications, {}, {}}},
          {reply(permission_reply::allow),
           {{{1, true}}, {}, {{notifications, granted}}, {"notifications allowed by the player"}}}}},
        {"one request, refused and kept",
         {{request(1, {microphone}), {{}, microphone, {}, {}}},
          {reply(permission_reply::refuse),
           {{{1, false}}, {}, {{microphone, denied}}, {"microphone refused by the player"}}}}},
        {"closed: refused this time, nothing kept",
         {{request(1, {notifications}), {{}, notifications, {}, {}}},
          {reply(permission_reply::closed),
           {{{1, false}}, {}, {}, {"notifications refused this time: the player closed the question"}}}}},
        {"requests of one kind wait for one answer",
         {{request(1, {notifications}), {{}, notifications, {}, {}}},
          {request(2, {notifications}), {{}, {}, {}, {}}},
          {reply(permission_reply::allow),
           {{{1, true}, {2, true}}, {}, {{notifications, granted}}, {"notifications allowed by the player"}}}}},
        {"one dialog at a time, kinds in the order first asked",
         {{request(1, {microphone}), {{}, microphone, {}, {}}},
          {request(2, {notifications}), {{}, {}, {}, {}}},
          {request(3, {microphone}), {{}, {}, {}, {}}},
          {reply(permission_reply::refuse),
           {{{1, false}, {3, false}}, notifications, {{microphone, denied}}, {"microphone refused by the player"}}},
          {reply(permission_reply::allow),
           {{{2, true}}, {}, {{notifications, granted}}, {"notifications allowed by the player"}}}}},
        {"microphone and camera together: both asked, in turn",
         {{request(1, {microphone, camera}), {{}, microphone, {}, {}}},
          {reply(permission_reply::allow), {{}, camera, {{microphone, granted}}, {"microphone allowed by the player"}}},
          {reply(permission_reply::allow),
           {{{1, true}}, {}, {{camera, granted}}, {"camera allowed by the player"}}}}},
        {"microphone and camera together: the first refusal ends it",
         {{request(1, {microphone, camera}), {{}, microphone, {}, {}}},
          {reply(permission_reply::refuse),
           {{{1, false}}, {}, {{microphone, denied}},
            {"microphone refused by the player"}}}}},
        {"a frame and an untold requester are refused at once, the page still asked",
         {{request(1, {notifications}, permission_requester::frame),
           {{{1, false}}, {}, {}, {"notifications refused for https://play.quillabront.com: a frame asked, not the game's page"}}},
          {request(2, {microphone}, permission_requester::unknown),
           {{{2, false}}, {}, {},
            {"microphone refused for https://play.quillabront.com: the engine cannot tell whether a frame asked"}}},
          {request(3, {notifications}), {{}, notifications, {}, {}}}}},
        {"what the page has without a question is answered at once",
         {{request(1, {pointer_lock}),
           {{{1, true}}, {}, {}, {"pointer-lock allowed for https://play.quillabront.com: the game's page may have it"}}}}},
        {"the window goes with a question open and one waiting: all refused, nothing opens",
         {{request(1, {notifications}), {{}, notifications, {}, {}}},
          {request(2, {microphone}), {{}, {}, {}, {}}},
          {gone(),
           {{{1, false}, {2, false}}, {}, {}, {
                "notifications refused for https://play.quillabront.com: the window closed before the player answered",
                "microphone refused for https://play.quillabront.com: the window closed before the player answered"}}},
          {reply(permission_reply::allow), {{}, {}, {}, {}}},
          {request(3, {camera}),
           {{{3, false}}, {}, {}, {"camera refused for https://play.quillabront.com: the window is closing"}}}}},
    };
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.name);
        auto questions = make_questions();
        permission_answers stored;
        std::optional<std::pair<permission_kind, permission_answer>> kept;
        // The backend's keeping: into `stored`, as the file would.
        const shell::keep_permission_answer keep = [&](permission_kind kind, permission_answer answer) {
            kept.emplace(kind, answer);
            stored.set(shell::permission_kind_name(kind), answer);
            return shell::result<void>{};
        };
        int index = 0;
        std::optional<permission_kind> open;  // the dialog the backend shows
        for (const auto& [e, want] : s.steps) {
            SCOPED_TRACE(index++);
            permission_steps steps;
            kept.reset();
            switch (e.what) {
                case event::request: steps = questions.requested(e.id, e.kinds, {game, e.requester}, stored); break;
                case event::reply: steps = questions.replied(e.answer, stored, keep); break;
                case event::gone: steps = questions.window_gone(); break;
            }
            EXPECT_EQ(steps.settled, want.settled);
            EXPECT_EQ(steps.ask, want.ask);
            EXPECT_EQ(kept, want.keep);
            EXPECT_EQ(texts_of(steps.log), want.log);
            if (e.what != event::request) open.reset();
            if (steps.ask) {
                EXPECT_EQ(open, std::nullopt) << "a second dialog over the first";
                open = steps.ask;
            }
            EXPECT_EQ(questions.open_question(), open);
        }
    }
}

TEST(PermissionQuestions, StoredAnswersSettleAtOnceAndAnUnkeptAnswerStillHoldsForTheRun) {
    auto questions = make_questions();
    permission_answers stored;
    stored.set("notifications", permission_answer::denied);
    auto steps = questions.requested(1, {notifications}, {game}, stored);
    EXPECT_EQ(steps.settled, (std::vector<std::pair<shell::permission_request_id, bool>>{{1, false}}));
    EXPECT_EQ(steps.ask, std::nullopt);

    // The player allows the microphone; the file could not keep it (the backend's write
    // failed), yet a request that waited for the camera with it goes on from the answer.
    steps = questions.requested(2, {microphone}, {game}, {});
    EXPECT_EQ(steps.ask, microphone);
    steps = questions.requested(3, {microphone, camera}, {game}, {});
    EXPECT_EQ(steps.ask, std::nullopt);
    const shell::keep_permission_answer full_disk = [](permission_kind, permission_answer) {
        return shell::result<void>(shell::make_error(shell::error_code::platform, "disk full"));
    };
    steps = questions.replied(permission_reply::allow, {}, full_disk);
    EXPECT_EQ(steps.settled, (std::vector<std::pair<shell::permission_request_id, bool>>{{2, true}}));
    EXPECT_EQ(steps.ask, camera);
    EXPECT_EQ(texts_of(steps.log), std::vector<std::string>{"microphone allowed by the player (not kept: disk full)"});
    EXPECT_EQ(questions.waiting(), 1u);
    int keeps = 0;
    const shell::keep_permission_answer counted = [&](permission_kind, permission_answer) {
        ++keeps;
        return shell::result<void>{};
    };
    steps = questions.replied(permission_reply::refuse, {}, counted);
    EXPECT_EQ(steps.settled, (std::vector<std::pair<shell::permission_request_id, bool>>{{3, false}}));
    // With no dialog open, a reply changes nothing and keeps nothing.
    steps = questions.replied(permission_reply::allow, {}, counted);
    EXPECT_TRUE(steps.settled.empty() && !steps.ask && steps.log.empty());
    EXPECT_EQ(keeps, 1);
}

TEST(PermissionQuestions, TheDialogsWords) {
    std::set<char> keys;
    std::set<permission_reply> replies;
    for (const auto& button : shell::permission_dialog_buttons) {
        EXPECT_NE(button.label.find(button.access_key), std::string_view::npos) << button.label;
        EXPECT_TRUE(keys.insert(button.access_key).second) << button.label;
        replies.insert(button.reply);
    }
    EXPECT_EQ(replies, (std::set<permission_reply>{permission_reply::allow, permission_reply::refuse}));
    EXPECT_EQ(shell::permission_dialog_buttons.front().label, "Allow");
    EXPECT_EQ(shell::permission_dialog_default, permission_reply::refuse);
    EXPECT_NE(shell::permission_dialog_note.find("permission-answers.json"), std::string_view::npos);
}

// A backend carries steps out in one order: the log first, then each settled request it
// still holds (once; one answered before is passed over), then the dialog.
TEST(PermissionQuestions, StepsAreCarriedOutInOrderAndEachRequestSettledOnce) {
    std::map<shell::permission_request_id, std::string> waiting{{1, "first"}, {2, "second"}, {3, "third"}};
    permission_steps steps;
    steps.log = {{shell::support_event::permission, "asked"}};
    steps.settled = {{2, true}, {9, false}, {1, false}, {2, false}};
    steps.ask = camera;
    std::vector<std::string> done;
    const auto carry_out = [&] {
        shell::carry_out_steps(
            steps, waiting, [&](const shell::support_entry& entry) { done.push_back("log " + entry.text); },
            [&](const std::string& request, bool allowed) {
                done.push_back(request + (allowed ? " allowed" : " refused"));
            },
            [&](permission_kind kind) { done.push_back(kind == camera ? "ask camera" : "ask another kind"); });
    };
    carry_out();
    EXPECT_EQ(done, (std::vector<std::string>{"log asked", "second allowed", "first refused", "ask camera"}));
    EXPECT_EQ(waiting, (std::map<shell::permission_request_id, std::string>{{3, "third"}}));

    // Nothing to settle any more and no question: only the log.
    steps.ask.reset();
    done.clear();
    carry_out();
    EXPECT_EQ(done, (std::vector<std::string>{"log asked"}));
}

} // namespace
