#pragma once
// The page a window shows when recovery gives up on the game (it kept crashing or
// stopping within a minute): what happened, and a Reload button back to the game. The
// window stays open; Reload and F5 are the player's reload, which starts a new budget.

#include <string>
#include <string_view>

#include "page_policy/recovery_policy.hpp"
#include "shell/result.hpp"

namespace shell {

// The sentence the page shows for the failure that made recovery give up.
std::string_view gave_up_text(page_failure failure);

// The page is loaded under the offline page's base (about:blank) for the same reason: an
// opaque origin, which the permission check refuses every built-in command.
struct gave_up_page_facts {
    page_failure failure = page_failure::crashed;
    std::string game_address;     // where Reload goes: the last address of the game
    std::string_view artwork_png;  // PNG bytes, shown as a data: URI
};

// Fills {{artwork}}, {{what}} and {{game_address}}, each HTML-escaped; fails on any other
// field and on a "{{" that is never closed.
result<std::string> render_gave_up_page(std::string_view page_template, const gave_up_page_facts& facts);

// The page source (shell/pages/gave_up.html), compiled into the shell by the build; the
// artwork is the offline page's.
extern const std::string_view gave_up_page_template;

} // namespace shell
