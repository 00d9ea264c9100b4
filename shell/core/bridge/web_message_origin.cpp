/*
 * Turns a sender's address into an origin, parsing it first so that a frame with an unparsable
 * address yields nothing rather than "null".
 */
#include "bridge/web_message_origin.hpp"

#include "shell/url.hpp"

namespace shell {

std::optional<std::string> web_message_origin(std::string_view source, message_sender sender) {
    if (source.empty()) return std::nullopt;
    const auto address = url::parse(source);
    if (!address) return std::nullopt;
    if (sender == message_sender::frame) return std::string("null");
    return address->origin();
}

} // namespace shell
