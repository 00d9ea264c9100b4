#pragma once
// The caller's origin for a page call that an engine delivers with the address of the
// document that sent it (WebView2's WebMessageReceived `Source`), not with its origin.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Which of a web view's documents sent the message.
enum class message_sender { top_document, frame };

// The origin the permission check uses: the origin of `source` for the top-level
// document, "null" for an opaque one (about:blank, data:, the shell's own strings).
// A frame's call is always "null": the engine reports a frame's address but not
// whether the frame is sandboxed, and a sandboxed frame's origin is opaque whatever
// its address says. Nothing when `source` is empty or no URL: the call cannot be
// attributed and is refused.
std::optional<std::string> web_message_origin(std::string_view source, message_sender sender);

} // namespace shell
