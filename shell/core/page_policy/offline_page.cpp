#include "page_policy/offline_page.hpp"

#include <algorithm>

#include "common/base64.hpp"

namespace shell {

namespace {
constexpr unsigned first_delay_seconds = 2;
constexpr unsigned longest_delay_seconds = 30;

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}
} // namespace

std::string_view unreachable_reason_text(unreachable_reason reason) {
    switch (reason) {
        case unreachable_reason::name_not_resolved:
            return "The game's address could not be found. Check that this computer is connected to the internet.";
        case unreachable_reason::connection_refused:
            return "The game's server is not accepting connections. It may be restarting or down for maintenance.";
        case unreachable_reason::tls_problem:
            return "A secure connection to the game could not be set up: the server's certificate was not accepted.";
        case unreachable_reason::offline:
            return "This computer seems to be offline. Check the network connection.";
        case unreachable_reason::other:
            break;
    }
    return "The connection to the game failed.";
}

std::chrono::seconds offline_retry_delay(unsigned failures) {
    // Doubling from 2 s: the shift stays small, so large counts cannot overflow it.
    const unsigned doublings = std::min(std::max(failures, 1u) - 1, 5u);
    return std::chrono::seconds(std::min(first_delay_seconds << doublings, longest_delay_seconds));
}

result<std::string> render_offline_page(std::string_view page_template, const offline_page_facts& facts) {
    std::string out;
    out.reserve(page_template.size() + facts.artwork_png.size() * 4 / 3 + 256);
    std::size_t at = 0;
    while (true) {
        const auto open = page_template.find("{{", at);
        if (open == std::string_view::npos) break;
        const auto close = page_template.find("}}", open + 2);
        if (close == std::string_view::npos)
            return make_error(error_code::invalid_input, "the offline page has a \"{{\" that is never closed");
        const auto name = page_template.substr(open + 2, close - open - 2);
        std::string value;
        if (name == "artwork")
            value = "data:image/png;base64," + base64_encode(facts.artwork_png);
        else if (name == "reason")
            value = unreachable_reason_text(facts.reason);
        else if (name == "game_address")
            value = facts.game_address;
        else if (name == "retry_seconds")
            value = std::to_string(facts.next_attempt.count());
        else
            return make_error(error_code::invalid_input,
                              "the offline page names an unknown field \"{{" + std::string(name) + "}}\"");
        out.append(page_template.substr(at, open - at));
        out += html_escape(value);
        at = close + 2;
    }
    out.append(page_template.substr(at));
    return out;
}

} // namespace shell
