#include "permissions/permission_check.hpp"

namespace shell {

namespace {

// The URL's origin serialization; for a non-special URL with a host, whose WHATWG origin is
// opaque, "scheme://host[:port]" instead: the shell's own scheme (e.g. "quillabront://localhost")
// still needs comparing by scheme, host and port, and no page loads under it unless the
// shell serves it. "null" for everything else.
std::string tuple_origin(const url& address) {
    std::string origin = address.origin();
    if (origin != "null" || address.is_special()) return origin;
    if (address.has_opaque_path() || !address.host() || address.host()->empty()) return "null";
    return address.scheme() + "://" + address.host_and_port();
}

bool same_tuple(const std::string& a, const std::string& b) { return a != "null" && a == b; }

// Custom protocols are addressed as "http(s)://<protocol>.localhost/..." where the engine
// cannot carry a custom scheme. Only that exact host counts: a first label alone
// ("ipc.evil.example") would hand the check to any site that names a sub-domain so.
bool is_served_protocol_host(const url& page, const std::set<std::string>& protocols) {
    if (page.scheme() != "http" && page.scheme() != "https") return false;
    if (page.port().has_value() || !page.host()) return false;
    constexpr std::string_view suffix = ".localhost";
    const std::string& host = *page.host();
    if (host.size() <= suffix.size() || !std::string_view(host).ends_with(suffix)) return false;
    return protocols.contains(host.substr(0, host.size() - suffix.size()));
}

} // namespace

origin_kind classify_origin(const url& page, const origin_context& context) {
    const std::string page_origin = tuple_origin(page);
    if (same_tuple(page_origin, context.own_origin)) return origin_kind::local;
    if (context.frontend && same_tuple(page_origin, tuple_origin(*context.frontend))) return origin_kind::local;
    if (is_served_protocol_host(page, context.served_protocols)) return origin_kind::local;
    return origin_kind::remote;
}

} // namespace shell
