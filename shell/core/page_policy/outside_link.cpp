#include "page_policy/outside_link.hpp"

#include "shell/url.hpp"

namespace shell {

outside_link_decision decide_outside_link(std::string_view requested) {
    auto parsed = url::parse(requested);
    if (!parsed) return {outside_link_action::refuse, "not an absolute address: " + parsed.error_value().message};
    // The parser lower-cases the scheme, so "HTTPS:" arrives here as "https".
    if (parsed->scheme() != "http" && parsed->scheme() != "https")
        return {outside_link_action::refuse, "only http and https addresses open outside, not " + parsed->protocol()};
    // The serialization, not the page's text: no spaces, controls or leading dashes reach the opener.
    return {outside_link_action::open_in_browser, parsed->href()};
}

} // namespace shell
