#pragma once
// When a window's web view has to be made again (its browser process ended, or its page
// hung) and making it fails: the waits between the tries, and when the window stops
// trying and shows the client's own message with Retry. The window never closes for it.
// The backend keeps the timers and the engine calls; this keeps the counting.

#include <chrono>
#include <optional>
#include <string_view>

namespace shell {

// What the window says when no web view can be made; its button is Retry, and F5 is
// Retry too.
inline constexpr std::string_view no_web_view_text =
    "Quillabront cannot show the game: its web view could not be started again. "
    "Retry tries once more; if it keeps failing, restart the computer.";
inline constexpr std::string_view retry_button_text = "Retry";

class rebuild_attempts {
public:
    // Tries after the first before the message: waits of 1, 2, 4 and 8 seconds, so that a
    // browser process that is slow to let go of the profile gets about a quarter minute.
    static constexpr int retries = 4;
    static constexpr std::chrono::seconds first_wait{1};

    // A try failed: the wait before the next one, or nothing when the window is to show
    // its message and wait for the player's Retry.
    std::optional<std::chrono::milliseconds> failed();
    // A web view was made: the next failure starts again from the first wait.
    void succeeded() { failed_in_a_row_ = 0; }
    // The player's Retry: a fresh series of tries.
    void player_retry() { failed_in_a_row_ = 0; }

    int failed_in_a_row() const { return failed_in_a_row_; }

private:
    int failed_in_a_row_ = 0;
};

} // namespace shell
