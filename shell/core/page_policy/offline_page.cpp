#include "page_policy/offline_page.hpp"

#include <algorithm>

#include "common/base64.hpp"
#include "page_policy/page_template.hpp"

namespace shell {

namespace {
constexpr unsigned first_delay_seconds = 2;
constexpr unsigned longest_delay_seconds = 30;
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
        case unreachable_reason::server_unreachable:
            return "The game's server could not be reached. Check the network connection; the server may also be down "
                   "for a moment.";
        case unreachable_reason::other:
            break;
    }
    return "The connection to the game failed.";
}

std::string_view unreachable_reason_name(unreachable_reason reason) {
    switch (reason) {
        case unreachable_reason::name_not_resolved: return "name not resolved";
        case unreachable_reason::connection_refused: return "connection refused";
        case unreachable_reason::tls_problem: return "certificate not accepted";
        case unreachable_reason::offline: return "offline";
        case unreachable_reason::server_unreachable: return "server unreachable";
        case unreachable_reason::other: break;
    }
    return "connection failed";
}

std::chrono::seconds offline_retry_delay(unsigned failures) {
    // Doubling from 2 s: the shift stays small, so large counts cannot overflow it.
    const unsigned doublings = std::min(std::max(failures, 1u) - 1, 5u);
    return std::chrono::seconds(std::min(first_delay_seconds << doublings, longest_delay_seconds));
}

result<std::string> render_offline_page(std::string_view page_template, const offline_page_facts& facts) {
    return fill_page_template("offline page", page_template,
                              {{"artwork", "data:image/png;base64," + base64_encode(facts.artwork_png)},
                               {"reason", std::string(unreachable_reason_text(facts.reason))},
                               {"game_address", facts.game_address},
                               {"retry_seconds", std::to_string(facts.next_attempt.count())}});
}

} // namespace shell
