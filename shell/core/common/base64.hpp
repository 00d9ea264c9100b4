#pragma once
// Base64 (RFC 4648, standard alphabet, padded), for data: URIs of compiled-in artwork.

#include <string>
#include <string_view>

namespace shell {

std::string base64_encode(std::string_view bytes);

} // namespace shell
