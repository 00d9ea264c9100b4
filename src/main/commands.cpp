#include "commands.hpp"

#include <string_view>

namespace quillabront {

namespace {
constexpr std::string_view toggle_fullscreen_name = "toggle_fullscreen";
} // namespace

bool handle_command(shell::command_call call) {
    // Byte for byte, case-sensitive, whole length: "Toggle_fullscreen" or a trailing
    // blank is another command.
    if (call.name != toggle_fullscreen_name) return false;
    toggle_fullscreen(call.webview.get_window());
    call.responder.resolve(nullptr);
    return true;
}

void toggle_fullscreen(const shell::window& window) {
    const auto fullscreen = window.is_fullscreen();
    // When the question cannot be answered, going fullscreen is the likelier wish.
    const bool target = fullscreen ? !*fullscreen : true;
    (void)window.set_fullscreen(target);
}

} // namespace quillabront
