#pragma once
// Pages write text cut inside a surrogate pair (chat cut in the middle of an emoji) as a
// lone "\ud83d" escape; browsers take it, the JSON parser refuses the whole text.

#include <optional>
#include <string>
#include <string_view>

namespace shell::bridge {

// The JSON text with every \u escape of a lone UTF-16 surrogate (D800-DFFF, not part of
// a high-low pair) inside a string rewritten as \ufffd; nothing when there is none.
// Every other byte, valid pairs and text that is no JSON at all included, stays as it was.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view json);

} // namespace shell::bridge
