#pragma once
// Which addresses the engine shows itself, and which it hands to another program.

#include <string>
#include <string_view>

namespace stand_in {

inline std::string scheme_of(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) return {};
    std::string scheme(address.substr(0, colon));
    for (auto& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme;
}

inline bool is_network_address(std::string_view address) {
    const auto scheme = scheme_of(address);
    return scheme == "http" || scheme == "https";
}

// ICoreWebView2_18::add_LaunchingExternalUriScheme: raised for "a URI scheme that is
// registered with the OS". Which schemes a machine has registered is the machine's; the
// stand-in takes every scheme a browser does not show itself as registered (ms-settings:,
// search-ms:, mailto:, a game's own), the case that is harder on the host.
inline bool is_external_scheme(std::string_view address) {
    const auto scheme = scheme_of(address);
    for (const char* shown : {"http", "https", "data", "about", "blob", "file", "javascript"})
        if (scheme == shown) return false;
    return !scheme.empty();
}

} // namespace stand_in
