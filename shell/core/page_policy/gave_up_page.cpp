#include "page_policy/gave_up_page.hpp"

#include "common/base64.hpp"
#include "page_policy/page_template.hpp"

namespace shell {

std::string_view gave_up_text(page_failure failure) {
    switch (failure) {
        case page_failure::crashed: return "The game crashed several times in a minute.";
        case page_failure::hung: return "The game stopped responding several times in a minute.";
        case page_failure::browser_lost: return "The game's web engine stopped several times in a minute.";
    }
    return "The game failed several times in a minute.";
}

result<std::string> render_gave_up_page(std::string_view page_template, const gave_up_page_facts& facts) {
    return fill_page_template("gave-up page", page_template,
                              {{"artwork", "data:image/png;base64," + base64_encode(facts.artwork_png)},
                               {"what", std::string(gave_up_text(facts.failure))},
                               {"game_address", facts.game_address}});
}

} // namespace shell
