#pragma once
// Domain to ASCII for URL hosts: UTS #46 processing as browsers run it for URLs
// (non-transitional, no STD3 rules, hyphens unchecked), over the supported subset of
// Unicode in url_idna_table.cpp. Domains using code points outside that subset fail
// with the error whose message starts with shell::url_unsupported_domain_error.

#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::url_detail {

// `domain` is the percent-decoded host: UTF-8, possibly ill-formed. The result is the
// lower-case ASCII domain, with "xn--" Punycode labels for non-ASCII labels.
result<std::string> domain_to_ascii(std::string_view domain);

// Punycode (RFC 3492) without the "xn--" prefix; nullopt on malformed input or overflow.
std::optional<std::string> punycode_encode(std::u32string_view label);
std::optional<std::u32string> punycode_decode(std::string_view label);

} // namespace shell::url_detail
