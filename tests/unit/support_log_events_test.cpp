// The support log's words: each event's line as both engines write it, event names that
// keep the columns, and addresses that never leave a query, a fragment or a password.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"

namespace {

using namespace std::chrono_literals;
using shell::download_refusal;
using shell::download_stop;
using shell::page_failure;
using shell::permission_kind;
using shell::process_end;
using shell::recovery_action;
using shell::reload_cause;
using shell::support_entry;
using shell::support_event;
using shell::unreachable_reason;
namespace log_line = shell::log_line;

constexpr const char* game = "https://ann:pa55@play.quillabront.com/world/?token=s3cret#chat";

struct row {
    support_entry entry;
    const char* event;
    std::string text;
};

TEST(SupportLogEvents, EachEventHasOneLine) {
    const row rows[] = {
        {log_line::start("0.7.6", "WebView2 120.0.2210.91"), "start", "client 0.7.6, engine WebView2 120.0.2210.91"},
        {log_line::fatal("cannot use the data folder /x: Not a directory"), "fatal",
         "cannot use the data folder /x: Not a directory"},
        {log_line::crash(process_end::crashed, game), "crash",
         "the page's process crashed: https://play.quillabront.com/world/"},
        {log_line::crash(process_end::out_of_memory, game), "crash",
         "the page's process went over its memory limit: https://play.quillabront.com/world/"},
        {log_line::crash(process_end::browser_lost, game), "crash",
         "the engine's browser process ended: https://play.quillabront.com/world/"},
        {log_line::hang(game), "hang", "the page did not answer for 10 s: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::automatic, game), "reload", "automatic: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::automatic_process_ended, game), "reload",
         "automatic, the page's process ended first: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::automatic_new_web_view, game), "reload",
         "automatic, in a new web view: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::player, game), "reload", "by the player: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::player_without_cache, game), "reload",
         "by the player, without the cache: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::player_page_not_answering, game), "reload",
         "by the player, the page not answering: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::player_from_gave_up_page, game), "reload",
         "by the player, from the gave-up page: https://play.quillabront.com/world/"},
        {log_line::reload(reload_cause::player_retry, game), "reload",
         "by the player, Retry on the client's message: https://play.quillabront.com/world/"},
        {log_line::rebuild_waited(true), "rebuild", "the old browser process let go of the profile"},
        {log_line::rebuild_waited(false), "rebuild",
         "no word from the old browser process within 5 s; a new environment anyway"},
        {log_line::rebuild_failed("creating the WebView2 environment: 0x8007139f", 2000ms), "rebuild",
         "no new web view: creating the WebView2 environment: 0x8007139f; trying again in 2 s"},
        {log_line::rebuild_failed("the event loop ended", 1500ms), "rebuild",
         "no new web view: the event loop ended; trying again in 1500 ms"},
        {log_line::rebuild_failed("creating the WebView2 environment: 0x80070002", std::nullopt), "rebuild",
         "no new web view: creating the WebView2 environment: 0x80070002; showing the client's message with Retry"},
        {log_line::gave_up(page_failure::hung, game), "gave-up",
         "hung 4 times within a minute; showing the gave-up page: https://play.quillabront.com/world/"},
        {log_line::gave_up(page_failure::browser_lost, game), "gave-up",
         "browser process lost 4 times within a minute; showing the gave-up page: https://play.quillabront.com/world/"},
        {log_line::load_error("https://play.quillabront.com:4321/?t=1", unreachable_reason::connection_refused, 4s),
         "load-error", "https://play.quillabront.com:4321/: connection refused; trying again in 4 s"},
        {log_line::load_error(game, unreachable_reason::offline, 30s), "load-error",
         "https://play.quillabront.com/world/: offline; trying again in 30 s"},
        {log_line::load_error(game, unreachable_reason::server_unreachable, 8s), "load-error",
         "https://play.quillabront.com/world/: server unreachable; trying again in 8 s"},
        {log_line::load_error(game, unreachable_reason::other, 2s), "load-error",
         "https://play.quillabront.com/world/: connection failed; trying again in 2 s"},
        {log_line::download_saved("https://play.quillabront.com/map.png?v=2", "map (2).png", "/home/ann/Downloads"),
         "download", "saved https://play.quillabront.com/map.png as map (2).png in /home/ann/Downloads"},
        {log_line::download_failed("https://play.quillabront.com/map.png#x", download_stop::network,
                                   "interrupt reason 12"),
         "download", "failed https://play.quillabront.com/map.png: the network failed (interrupt reason 12)"},
        {log_line::download_failed("https://play.quillabront.com/map.png?k=1", download_stop::file,
                                   "Error opening file: Permission denied"),
         "download",
         "failed https://play.quillabront.com/map.png: the file could not be written (Error opening file: Permission denied)"},
        {log_line::download_failed("https://play.quillabront.com/map.png", download_stop::unknown), "download",
         "failed https://play.quillabront.com/map.png: it stopped"},
        {log_line::download_refused("https://ads.example/prize.exe?secret=1", download_refusal::another_sites_frame),
         "download", "refused https://ads.example/prize.exe: made by a frame of another site"},
        {log_line::download_refused("https://play.quillabront.com/map.png", download_refusal::no_free_name,
                                    "C:\\Users\\ann\\Downloads"),
         "download", "refused https://play.quillabront.com/map.png: no free name in C:\\Users\\ann\\Downloads"},
        {log_line::download_refused("https://play.quillabront.com/map.png", download_refusal::folder_unusable,
                                    "/home/ann/Downloads"),
         "download", "refused https://play.quillabront.com/map.png: the folder /home/ann/Downloads cannot be used"},
        {log_line::download_refused("https://play.quillabront.com/map.png", download_refusal::folder_unusable), "download",
         "refused https://play.quillabront.com/map.png: no Downloads folder"},
        {log_line::permission_decided(permission_kind::microphone, "https://ads.example", false, "another site"),
         "permission", "microphone refused for https://ads.example: another site"},
        {log_line::permission_decided(permission_kind::pointer_lock, "https://play.quillabront.com", true, "the game's"),
         "permission", "pointer-lock allowed for https://play.quillabront.com: the game's"},
        {log_line::permission_answered(permission_kind::notifications, true), "permission",
         "notifications allowed by the player"},
        {log_line::permission_answered(permission_kind::camera, false), "permission", "camera refused by the player"},
        {log_line::permission_answered(permission_kind::notifications, true, "the disk is full"), "permission",
         "notifications allowed by the player (not kept: the disk is full)"},
        {log_line::permission_question_closed(permission_kind::camera), "permission",
         "camera refused this time: the player closed the question"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(shell::support_event_name(r.entry.event), r.event) << r.text;
        EXPECT_EQ(r.entry.text, r.text);
        for (const char* secret : {"pa55", "s3cret", "token", "?", "#"})
            EXPECT_EQ(r.entry.text.find(secret), std::string::npos) << r.text;
    }
}

TEST(SupportLogEvents, EventNamesAreOneWordEachAndKeepTheColumns) {
    const support_event events[] = {support_event::start,      support_event::fatal,    support_event::crash,
                                    support_event::hang,       support_event::reload,   support_event::gave_up,
                                    support_event::rebuild,    support_event::load_error, support_event::download,
                                    support_event::permission};
    std::set<std::string> names;
    const auto when = std::chrono::sys_days{std::chrono::year{2027} / 1 / 4};
    for (const auto event : events) {
        const std::string name(shell::support_event_name(event));
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << name;
        EXPECT_TRUE(names.insert(name).second) << "two events named " << name;
        // The line's second column is the whole event name, the third the text.
        const auto line = shell::support_log_line(when, name, "the text");
        EXPECT_EQ(line, "2027-01-04T00:00:00Z " + name + " the text\n");
    }
    EXPECT_EQ(names.size(), std::size(events));
}

TEST(SupportLogEvents, AnAutomaticReloadNamesWhatTheEngineDid) {
    struct reload_row {
        recovery_action action;
        bool ends_processes;
        std::optional<reload_cause> cause;
    };
    const reload_row rows[] = {
        {recovery_action::reload, true, reload_cause::automatic},
        {recovery_action::reload, false, reload_cause::automatic},
        {recovery_action::end_and_reload, true, reload_cause::automatic_process_ended},
        {recovery_action::end_and_reload, false, reload_cause::automatic_new_web_view},
        {recovery_action::rebuild, false, reload_cause::automatic_new_web_view},
        {recovery_action::give_up, true, std::nullopt},
        {recovery_action::give_up, false, std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(log_line::automatic_reload_cause(r.action, r.ends_processes), r.cause)
            << shell::recovery_action_name(r.action) << " " << r.ends_processes;
}

} // namespace

namespace {

TEST(SupportLogEvents, ThePlayersReloadKeyNamesWhereItCameFromAndWhatItDid) {
    using shell::reload_cause;
    using shell::reload_kind;
    namespace log_line = shell::log_line;
    const struct {
        reload_kind kind;
        bool from_gave_up_page;
        bool ends_the_page;
        reload_cause cause;
    } rows[] = {
        {reload_kind::plain, false, false, reload_cause::player},
        {reload_kind::without_cache, false, false, reload_cause::player_without_cache},
        {reload_kind::plain, false, true, reload_cause::player_page_not_answering},
        {reload_kind::without_cache, false, true, reload_cause::player_page_not_answering},
        {reload_kind::plain, true, false, reload_cause::player_from_gave_up_page},
        {reload_kind::without_cache, true, false, reload_cause::player_from_gave_up_page},
        {reload_kind::plain, true, true, reload_cause::player_from_gave_up_page},
    };
    for (const auto& r : rows)
        EXPECT_EQ(log_line::player_reload_cause(r.kind, r.from_gave_up_page, r.ends_the_page), r.cause)
            << static_cast<int>(r.kind) << " " << r.from_gave_up_page << " " << r.ends_the_page;
}

} // namespace
