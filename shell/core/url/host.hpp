#pragma once
// Host parsing for URLs: domains, IPv4 and IPv6 addresses, and opaque hosts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::url_detail {

// Parses the host part of a URL and returns its serialization: a lower-case ASCII
// domain, a dotted IPv4 address, a bracketed IPv6 address, or (when `is_opaque`, for
// non-special schemes) the percent-encoded opaque host. `input` is valid UTF-8.
result<std::string> parse_host(std::string_view input, bool is_opaque);

// The IPv4 and IPv6 pieces, exposed for their own tests.
result<std::uint32_t> parse_ipv4(std::string_view input);
bool ends_in_ipv4_number(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

using ipv6_address = std::array<std::uint16_t, 8>;
result<ipv6_address> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const ipv6_address& address); // without brackets

} // namespace shell::url_detail
