#pragma once
// What the bridge hands to a command handler for one page call.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/permissions.hpp"
#include "shell/window.hpp"

namespace shell {

// One-shot answer channel to the page's pending call. The first answer wins; later
// ones are ignored. A call that nobody answers is rejected when the last copy goes.
class responder {
public:
    using send_function = std::function<void(const nlohmann::json& answer)>;
    responder(std::string command, send_function send);

    void resolve(nlohmann::json result) const;
    void reject(std::string message) const;
    bool answered() const;

private:
    struct state;
    std::shared_ptr<state> state_;
};

struct command_call {
    std::string name;         // exactly as the page sent it
    nlohmann::json args;      // as sent; null when absent
    shell::webview webview;   // the calling web view
    shell::responder responder;
    std::vector<grant> grants;  // what the permission check admitted; empty for app commands
    std::string origin;       // the calling document's origin, as the engine reported it
};

// Returns true when the call was recognised and answered; false leaves the answer to
// the host ("Command <name> not found").
using command_handler = std::function<bool(command_call)>;

} // namespace shell
