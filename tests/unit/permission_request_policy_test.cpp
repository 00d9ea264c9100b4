// Permission requests: every kind against the game's page, a frame, a request whose
// engine cannot tell a frame, and other sites, with and without the player's stored
// answers and an engine that keeps answers itself; the answers file read, written and
// damaged.

#include <gtest/gtest.h>

#include <set>

#include "page_policy/permission_request_policy.hpp"
#include "profile/permission_answers.hpp"
#include "profile/profile_files.hpp"
#include "temp_folder.hpp"

namespace {

using shell::permission_answer;
using shell::permission_answers;
using shell::permission_kind;
using shell::permission_outcome;

constexpr permission_kind all_kinds[] = {
    permission_kind::notifications, permission_kind::microphone,     permission_kind::camera,
    permission_kind::pointer_lock,  permission_kind::clipboard_read, permission_kind::device_info,
    permission_kind::automatic_downloads, permission_kind::autoplay, permission_kind::geolocation,
    permission_kind::midi,          permission_kind::screen_capture, permission_kind::media_keys,
    permission_kind::storage_access, permission_kind::sensors,       permission_kind::other};

const shell::url& game_site() {
    static const auto site = *shell::url::parse("https://play.quillabront.com/world/?id=3");
    return site;
}

constexpr const char* game = "https://play.quillabront.com";

enum class asker {
    game_page,
    game_frame,
    other_page,
    other_frame,
    opaque_page,
    game_on_other_port,
    game_or_its_frame,  // the engine cannot tell which
    other_or_its_frame,
};

shell::permission_request request_from(asker who, permission_kind kind) {
    using shell::permission_requester;
    constexpr auto top = permission_requester::top_document;
    constexpr auto frame = permission_requester::frame;
    constexpr auto unknown = permission_requester::unknown;
    switch (who) {
        case asker::game_page: return {kind, game, top};
        case asker::game_frame: return {kind, game, frame};
        case asker::other_page: return {kind, "https://ads.example", top};
        case asker::other_frame: return {kind, "https://ads.example", frame};
        case asker::opaque_page: return {kind, "null", top};
        case asker::game_on_other_port: return {kind, "https://play.quillabront.com:8443", top};
        case asker::game_or_its_frame: return {kind, game, unknown};
        case asker::other_or_its_frame: return {kind, "https://ads.example", unknown};
    }
    return {};
}

constexpr asker all_askers[] = {asker::game_page,         asker::game_frame,  asker::other_page,
                                asker::other_frame,       asker::opaque_page, asker::game_on_other_port,
                                asker::game_or_its_frame, asker::other_or_its_frame};

// What the game's page gets for each kind, with no answers stored.
permission_outcome for_the_game_page(permission_kind kind) {
    switch (kind) {
        case permission_kind::notifications:
        case permission_kind::microphone:
        case permission_kind::camera:
        case permission_kind::clipboard_read: return permission_outcome::ask;
        case permission_kind::pointer_lock:
        case permission_kind::automatic_downloads:
        case permission_kind::autoplay: return permission_outcome::allow;
        default: return permission_outcome::deny;
    }
}

TEST(PermissionRequestPolicy, KindsAgainstOriginsAndFrames) {
    const permission_answers none;
    for (const auto who : all_askers) {
        for (const auto kind : all_kinds) {
            const auto decision = shell::decide_permission(request_from(who, kind), game_site(), none);
            const auto expected = who == asker::game_page ? for_the_game_page(kind) : permission_outcome::deny;
            EXPECT_EQ(decision.outcome, expected)
                << shell::permission_kind_name(kind) << " from asker " << static_cast<int>(who) << ": " << decision.why;
            EXPECT_FALSE(decision.why.empty());
        }
    }
}

TEST(PermissionRequestPolicy, StoredAnswersAnswerTheGamePageOnlyAndOnlyForTheirKind) {
    permission_answers answers;
    answers.set("notifications", permission_answer::granted);
    answers.set("microphone", permission_answer::denied);
    answers.set("geolocation", permission_answer::granted);  // never the player's to give: still refused
    struct row {
        asker who;
        permission_kind kind;
        permission_outcome expected;
    };
    const row rows[] = {
        {asker::game_page, permission_kind::notifications, permission_outcome::allow},
        {asker::game_page, permission_kind::microphone, permission_outcome::deny},
        {asker::game_page, permission_kind::camera, permission_outcome::ask},
        {asker::game_page, permission_kind::geolocation, permission_outcome::deny},
        {asker::game_page, permission_kind::device_info, permission_outcome::deny},
        {asker::other_frame, permission_kind::notifications, permission_outcome::deny},
        {asker::game_frame, permission_kind::notifications, permission_outcome::deny},
        {asker::other_page, permission_kind::notifications, permission_outcome::deny},
        {asker::game_or_its_frame, permission_kind::notifications, permission_outcome::deny},
        {asker::game_or_its_frame, permission_kind::pointer_lock, permission_outcome::deny},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shell::decide_permission(request_from(r.who, r.kind), game_site(), answers).outcome, r.expected)
            << shell::permission_kind_name(r.kind) << " from asker " << static_cast<int>(r.who);
}

TEST(PermissionRequestPolicy, OnlyAKeptRefusalOfNotificationsIsReadAsOneBeforeThePageAsks) {
    struct row {
        const char* kind;
        std::optional<permission_answer> answer;
        bool refusal_read;
    };
    const row rows[] = {
        {"notifications", std::nullopt, false},
        {"notifications", permission_answer::granted, false},
        {"notifications", permission_answer::denied, true},
        {"microphone", permission_answer::denied, false},
        {"camera", permission_answer::denied, false},
    };
    for (const auto& r : rows) {
        permission_answers answers;
        if (r.answer) answers.set(r.kind, *r.answer);
        EXPECT_EQ(shell::page_reads_kept_refusal(answers), r.refusal_read) << r.kind;
    }
}

TEST(PermissionRequestPolicy, AnEngineThatKeepsAnswersGetsNoneThatNeedsThePlayer) {
    permission_answers answers;
    answers.set("notifications", permission_answer::granted);
    answers.set("microphone", permission_answer::denied);
    answers.set("camera", permission_answer::granted);
    for (const auto who : all_askers) {
        for (const auto kind : all_kinds) {
            auto request = request_from(who, kind);
            request.engine_keeps_answers = true;
            const auto decision = shell::decide_permission(request, game_site(), answers);
            // Only what the game's page has without a question is still given.
            const bool given = who == asker::game_page && for_the_game_page(kind) == permission_outcome::allow;
            EXPECT_EQ(decision.outcome, given ? permission_outcome::allow : permission_outcome::deny)
                << shell::permission_kind_name(kind) << " from asker " << static_cast<int>(who) << ": " << decision.why;
        }
    }
}

TEST(PermissionRequestPolicy, DeviceNamesFollowTheMicrophoneOrCamera) {
    struct row {
        std::optional<permission_answer> microphone, camera;
        permission_outcome expected;
    };
    const row rows[] = {
        {std::nullopt, std::nullopt, permission_outcome::deny},
        {permission_answer::granted, std::nullopt, permission_outcome::allow},
        {std::nullopt, permission_answer::granted, permission_outcome::allow},
        {permission_answer::denied, permission_answer::denied, permission_outcome::deny},
        {permission_answer::denied, permission_answer::granted, permission_outcome::allow},
    };
    for (const auto& r : rows) {
        permission_answers answers;
        if (r.microphone) answers.set("microphone", *r.microphone);
        if (r.camera) answers.set("camera", *r.camera);
        EXPECT_EQ(shell::decide_permission(request_from(asker::game_page, permission_kind::device_info), game_site(),
                                           answers).outcome, r.expected);
        EXPECT_EQ(shell::decide_permission(request_from(asker::other_frame, permission_kind::device_info), game_site(),
                                           answers).outcome, permission_outcome::deny);
    }
}

TEST(PermissionRequestPolicy, EachKindHasOneNameAndAskedKindsAQuestion) {
    std::set<std::string_view> names;
    for (const auto kind : all_kinds) {
        const auto name = shell::permission_kind_name(kind);
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(shell::permission_kind_named(name), kind) << name;
        const bool asked = for_the_game_page(kind) == permission_outcome::ask;
        EXPECT_EQ(!shell::permission_question(kind).empty(), asked) << name;
        if (asked) EXPECT_TRUE(shell::permission_question(kind).ends_with("?")) << name;
    }
    EXPECT_EQ(shell::permission_kind_named("Notifications"), std::nullopt);
    EXPECT_EQ(shell::permission_kind_named(""), std::nullopt);
}

TEST(PermissionAnswers, ParsesKnownAnswersAndRefusesWhatIsNoObject) {
    struct row {
        const char* text;
        bool parses;
        const char* serialized;
    };
    const row rows[] = {
        {R"({"notifications": "granted", "microphone": "denied"})", true,
         "{\n  \"microphone\": \"denied\",\n  \"notifications\": \"granted\"\n}\n"},
        {"{}", true, "{}\n"},
        // Values the client never writes are left out, the rest kept.
        {R"({"notifications": "yes", "camera": true, "microphone": "granted", "x": null})", true,
         "{\n  \"microphone\": \"granted\"\n}\n"},
        {R"({"a\"b": "denied"})", true, "{\n  \"a\\\"b\": \"denied\"\n}\n"},
        {"[]", false, nullptr},
        {"\"granted\"", false, nullptr},
        {"{\"notifications\": \"granted\"", false, nullptr},
        {"", false, nullptr},
    };
    for (const auto& r : rows) {
        const auto answers = permission_answers::parse(r.text);
        ASSERT_EQ(static_cast<bool>(answers), r.parses) << r.text;
        if (!answers) {
            EXPECT_EQ(answers.error_value().code, shell::error_code::invalid_input);
            continue;
        }
        EXPECT_EQ(answers->serialize(), r.serialized) << r.text;
        // What it writes it reads back the same.
        EXPECT_EQ(permission_answers::parse(answers->serialize())->serialize(), r.serialized);
    }
}

using PermissionAnswersFile = shell::testing::temp_folder_test;

TEST_F(PermissionAnswersFile, StoringReadsTheFileAgainAndADamagedFileCountsAsNone) {
    const auto file = shell::path_in(root.native(), shell::permission_answers_file_name);
    EXPECT_TRUE(permission_answers::load(file).empty());  // no file yet

    ASSERT_TRUE(permission_answers::store(file, "notifications", permission_answer::granted));
    EXPECT_EQ(permission_answers::load(file).find("notifications"), permission_answer::granted);

    // The player edits the file meanwhile: the next answer keeps the edit.
    ASSERT_TRUE(shell::replace_file(file, R"({"notifications": "denied", "camera": "granted"})"));
    ASSERT_TRUE(permission_answers::store(file, "microphone", permission_answer::granted));
    const auto kept = permission_answers::load(file);
    EXPECT_EQ(kept.find("notifications"), permission_answer::denied);
    EXPECT_EQ(kept.find("camera"), permission_answer::granted);
    EXPECT_EQ(kept.find("microphone"), permission_answer::granted);

    // A damaged file is no answers, and the next answer replaces it.
    ASSERT_TRUE(shell::replace_file(file, "{\"notifications\": \"gran"));
    EXPECT_TRUE(permission_answers::load(file).empty());
    ASSERT_TRUE(permission_answers::store(file, "camera", permission_answer::denied));
    EXPECT_EQ(*shell::read_small_file(file, 4096), "{\n  \"camera\": \"denied\"\n}\n");

    // Storing into a folder that is not there fails and says where.
    const auto nowhere = shell::path_in(shell::path_in(root.native(), "missing"), "answers.json");
    const auto stored = permission_answers::store(nowhere, "camera", permission_answer::denied);
    ASSERT_FALSE(stored);
    EXPECT_NE(stored.error_value().message.find("missing"), std::string::npos) << stored.error_value().message;
}

} // namespace
