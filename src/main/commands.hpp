#pragma once
// The program's one host command and the handler that routes page calls to it.

#include "shell/command.hpp"
#include "shell/window.hpp"

namespace quillabront {

// Answers "toggle_fullscreen" with null; declines every other name.
bool handle_command(shell::command_call call);

// Flips the window between fullscreen and windowed; failures are swallowed.
void toggle_fullscreen(const shell::window& window);

} // namespace quillabront
