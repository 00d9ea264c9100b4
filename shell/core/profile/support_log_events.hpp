#pragma once
// The support log's words: one function for each event a backend reports, each giving the
// line's event name and its text, so that an event reads the same whichever engine saw
// it. Event names are one word (a hyphen joins two), so the columns of
// "<stamp> <event> <text>" line up. Addresses pass through address_for_log here, once:
// the callers hand in what the engine gave them.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "page_policy/offline_page.hpp"
#include "page_policy/permission_request_policy.hpp"
#include "page_policy/player_keys.hpp"
#include "page_policy/recovery_policy.hpp"

namespace shell {

enum class support_event { start, fatal, crash, hang, reload, gave_up, rebuild, load_error, download, permission };

// "start", "fatal", "crash", "hang", "reload", "gave-up", "rebuild", "load-error", "download",
// "permission".
std::string_view support_event_name(support_event event);

struct support_entry {
    support_event event = support_event::start;
    std::string text;
    bool operator==(const support_entry&) const = default;
};

// How the page's process ended.
enum class process_end {
    crashed,        // the page's content process crashed
    out_of_memory,  // the engine ended the page's process for its memory
    browser_lost,   // the engine's browser process ended, taking the web view with it
};

// Who or what reloaded the page, and how.
enum class reload_cause {
    automatic,                  // after a crash or a hang, in the same web view
    automatic_process_ended,    // after a hang: the silent page's process ended first
    automatic_new_web_view,     // in a new web view (the old one, or its engine, is gone)
    player,                     // F5, Ctrl+R
    player_without_cache,       // Ctrl+F5, Ctrl+Shift+R
    player_page_not_answering,  // the page did not take the player's reload; its process was ended
    player_from_gave_up_page,   // Reload (or F5) on the client's gave-up page
    player_retry,               // Retry (or F5) on the client's message when no web view could be made
};

// Why a download was not started.
enum class download_refusal {
    another_sites_frame,  // a frame of another site (an advertisement) started it
    no_free_name,         // every name the rule allows is taken in the folder
    folder_unusable,      // the Downloads folder cannot be made or found
};

// Why a download that had started did not finish, in the words both engines' reasons
// come down to (each backend translates its own: WebView2's interrupt reasons, WebKit's
// download errors).
enum class download_stop {
    file,       // the file could not be written (no space, no access, a policy, a scan)
    network,    // the connection failed or was cut off
    server,     // the server refused or did not have the file
    cancelled,  // cancelled, by the engine or the player
    shutdown,   // the client closed while it was coming
    unknown,    // the engine gave no reason it is known to mean
};

// "the network failed", "the file could not be written"... as the bar and the log say it.
std::string_view download_stop_text(download_stop why);

namespace log_line {

// "client 0.7.6, engine WebKitGTK 2.44.1, GTK 4.12.5": `engine` names the engine and its version.
support_entry start(std::string_view client_version, std::string_view engine);
// The fatal message, as it also goes to the standard error stream.
support_entry fatal(std::string_view message);

// "the page's process crashed: https://play.quillabront.com/"
support_entry crash(process_end end, std::string_view address);
// "the page did not answer for 10 s: https://play.quillabront.com/"
support_entry hang(std::string_view address);
// "automatic: https://…", "by the player, the page not answering: https://…"
support_entry reload(reload_cause cause, std::string_view address);
// The automatic reload that carries out the recovery policy's `action` on an engine that
// can end a page's process by itself (`ends_processes`) or can only drop the web view
// holding it. Nothing for give_up, which is no reload.
std::optional<reload_cause> automatic_reload_cause(recovery_action action, bool ends_processes);
// The cause the player's reload key is logged with, on every engine: from the client's
// gave-up page (the key there is its Reload), ending a page that does not answer, without
// the cache, or plain, in that order.
reload_cause player_reload_cause(reload_kind kind, bool from_gave_up_page, bool ends_the_page);
// "hung 4 times within a minute; showing the gave-up page: https://…"
support_entry gave_up(page_failure failure, std::string_view address);

// Making a new web view after its browser process ended: the wait for the old browser
// process, heard ("the old browser process let go of the profile") or not ("no word from
// the old browser process within 5 s; a new environment anyway").
support_entry rebuild_waited(bool heard);
// "no new web view: <reason>; trying again in 2 s", or with no next try "…; showing the
// client's message with Retry".
support_entry rebuild_failed(std::string_view reason, std::optional<std::chrono::milliseconds> next_try);

// "https://play.quillabront.com/: connection refused; trying again in 4 s"
support_entry load_error(std::string_view address, unreachable_reason reason, std::chrono::seconds next_attempt);

// "saved https://…/map.png as map (2).png in /home/ann/Downloads"
support_entry download_saved(std::string_view address, std::string_view name, std::string_view folder);
// "failed https://…/map.png: the network failed (<the engine's own words or number>)";
// `engine_detail` may be empty.
support_entry download_failed(std::string_view address, download_stop why, std::string_view engine_detail = {});
// "refused https://…/prize.exe: made by a frame of another site"; `folder` is named for
// the refusals about the folder.
support_entry download_refused(std::string_view address, download_refusal why, std::string_view folder = {});

// Decided without a question: "microphone refused for https://ads.example: <why>".
support_entry permission_decided(permission_kind kind, std::string_view origin, bool allowed, std::string_view why);
// The player's answer in the dialog: "notifications allowed by the player"; with
// `not_kept`, the reason the answer could not be kept: "… (not kept: <reason>)".
support_entry permission_answered(permission_kind kind, bool allowed, std::string_view not_kept = {});
// The dialog closed without an answer: "camera refused this time: the player closed the question".
support_entry permission_question_closed(permission_kind kind);

} // namespace log_line

} // namespace shell
