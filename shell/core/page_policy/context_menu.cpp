#include "page_policy/context_menu.hpp"

namespace shell {

bool menu_item_stays(menu_item item) {
    switch (item) {
        case menu_item::undo:
        case menu_item::redo:
        case menu_item::cut:
        case menu_item::copy:
        case menu_item::paste:
        case menu_item::paste_as_plain_text:
        case menu_item::delete_selection:
        case menu_item::select_all:
        case menu_item::emoji:
        case menu_item::input_methods:
        case menu_item::unicode_character:
        case menu_item::spelling:
        case menu_item::text_style:
        case menu_item::copy_link_address:
        case menu_item::copy_image:
        case menu_item::copy_image_address: return true;
        // A game's media are parts of the game: its own buttons play, pause and mute them, and
        // their addresses are its files. Looping one, or taking it into a window of its own
        // (picture in picture, fullscreen video), leaves the game out of step with it.
        case menu_item::copy_media_address:
        case menu_item::media_control:
        // Nowhere to go back to, no address bar, no other tab: these strand the player or
        // do nothing in a window that only shows the game.
        case menu_item::navigation:
        case menu_item::opens_elsewhere:
        case menu_item::saves:
        case menu_item::inspects:
        case menu_item::unknown: return false;
    }
    return false;
}

} // namespace shell
