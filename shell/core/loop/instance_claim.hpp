#pragma once
// The one-running-instance rule both backends follow. How a name is taken and how its
// holder is reached is the backend's (a Unix socket, a named mutex and a window); what
// follows from the answers is decided here.

#include <functional>
#include <string_view>

namespace shell {

enum class instance_outcome {
    run,          // this process goes on starting
    handed_over,  // a running instance took the request and came forward; this process ends with status 0
};

// What trying to take the instance name found.
enum class name_claim {
    taken,            // this process holds the name now
    held_by_another,  // a process of the same name runs
    unavailable,      // the system refused the attempt
};

// Takes the name `name`; when another process holds it, asks that one to come forward.
// An empty name switches the rule off and calls neither function. Only a holder that
// answered ends this start: a refused name, or a holder that is ending or hung, means run,
// so that a start is never swallowed unseen. A holder answers from the moment its loop
// runs, still setting up or not: both backends take the name before anything else, and
// their holders answer through the loop, so a start during the first's set-up hands over.
instance_outcome claim_instance(std::string_view name, const std::function<name_claim()>& take_name,
                                const std::function<bool()>& ask_holder);

} // namespace shell
