/*
 * Carries the answer of one command back through a send function. Copies of a responder share one
 * state, whose atomic flag lets the first resolve or reject send and silently drops later ones;
 * the state's destructor claims the same flag.
 */
#include <atomic>

#include "shell/command.hpp"

namespace shell {

struct responder::state {
    std::string command;
    send_function send;
    std::atomic<bool> answered{false};

    // The exchange returns the old value, so of two threads racing here only one gets true.
    bool claim() { return !answered.exchange(true); }
    ~state() {
        // Every call settles: one that nobody answered is rejected when the last copy goes.
        if (claim() && send) send(nlohmann::json{{"ok", false}, {"error", "Command " + command + " returned no answer"}});
    }
};

responder::responder(std::string command, send_function send)
    : state_(std::make_shared<state>()) {
    state_->command = std::move(command);
    state_->send = std::move(send);
}

void responder::resolve(nlohmann::json result) const {
    if (state_->claim()) state_->send(nlohmann::json{{"ok", true}, {"result", std::move(result)}});
}

void responder::reject(std::string message) const {
    if (state_->claim()) state_->send(nlohmann::json{{"ok", false}, {"error", std::move(message)}});
}

bool responder::answered() const { return state_->answered.load(); }

} // namespace shell
