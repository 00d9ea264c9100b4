#pragma once
// A small log a player can send to support when the client will not start or the game
// keeps failing: one line a start (the client's and the engine's versions), load errors,
// crashes, hangs, reloads, permission answers, downloads, and the fatal line that also
// goes to standard error. It lives in the profile's folder for state (Linux:
// $XDG_STATE_HOME/<identifier>/, Windows: beside the profile in the local application
// data folder) and stays about 1 MiB: past that the file becomes the older one (replacing
// the one before) and a new one starts.
//
// It holds only what the client itself says: never a storage value or a cookie, and
// addresses only through address_for_log (no query, no fragment, no user name or password).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "profile/profile_folder.hpp"
#include "shell/result.hpp"

namespace shell {

struct support_entry;  // the log's words: profile/support_log_events.hpp

inline constexpr std::string_view support_log_name = "support.log";
inline constexpr std::string_view older_support_log_name = "support.old.log";
inline constexpr std::uint64_t support_log_limit = 1024 * 1024;

// The folder for state on Linux: $XDG_STATE_HOME/<identifier> when XDG_STATE_HOME is an
// absolute path (the base directory rule: a relative one is ignored), else
// <home>/.local/state/<identifier>.
std::string xdg_state_folder(std::string_view xdg_state_home, std::string_view home, std::string_view identifier);

// The address as the log shows it: scheme, host, port and path; the query, the fragment
// and any user name or password left out, and of an address that is its own content
// (data:, javascript:) only the scheme. Text that is no address is cut at its first '?'
// or '#' and loses anything up to an '@'.
std::string address_for_log(std::string_view address);

// One line: "2026-12-14T22:50:01Z <event> <text>\n", the text on one line (control
// characters become spaces) and cut at 2000 bytes.
std::string support_log_line(std::chrono::system_clock::time_point when, std::string_view event,
                             std::string_view text);

class support_log {
public:
    explicit support_log(native_path folder, std::uint64_t limit = support_log_limit);

    // Appends one line, first moving a file that the line would take past the limit to the
    // older file's name.
    result<void> write(std::string_view event, std::string_view text,
                       std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

    const native_path& file() const { return file_; }
    const native_path& older_file() const { return older_; }

private:
    native_path file_;
    native_path older_;
    std::uint64_t limit_;
};

// The process's log, written from any thread, one entry of the log's words a line. Until
// it is opened (and in the unit tests) log_event does nothing. Opening makes the folder
// (mkdir -p, private on Linux); a folder that cannot be used leaves the log closed and
// says why, and the client goes on.
result<void> open_support_log(const native_path& folder);
void close_support_log();
// Whether the process's log is open: a backend opens it once, before its first engine call.
bool support_log_is_open();
void log_event(const support_entry& entry);

} // namespace shell
