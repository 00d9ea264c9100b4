#pragma once
// The mouse's side buttons on WebKitGTK. The engine hands them to the page as the main
// button (`button` 0, `buttons` 0), so a game could not tell them from a left click. They
// are kept from the engine and given to the page as browsers give them: `button` 3 for
// back, 4 for forward, as mousedown, mouseup, auxclick and pointer events on the element
// under the pointer. They never navigate. Being made by the client, these events have
// `isTrusted` false, and inside a frame of another site they reach the frame element.

#include "gtk_features.hpp"

// feature::give_side_buttons_to_the_page (features.hpp).
