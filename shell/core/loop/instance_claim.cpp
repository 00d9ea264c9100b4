#include "loop/instance_claim.hpp"

namespace shell {

instance_outcome claim_instance(std::string_view name, const std::function<name_claim()>& take_name,
                                const std::function<bool()>& ask_holder) {
    if (name.empty()) return instance_outcome::run;
    if (take_name() != name_claim::held_by_another) return instance_outcome::run;
    return ask_holder() ? instance_outcome::handed_over : instance_outcome::run;
}

} // namespace shell
