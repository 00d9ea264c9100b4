// What stays of the engine's context menu, item by item, whichever engine offers it.

#include <gtest/gtest.h>

#include "page_policy/context_menu.hpp"

namespace {

using shell::menu_item;

TEST(ContextMenu, EditingAndCopyingStayBrowserItemsAndMediaControlsGo) {
    const struct {
        menu_item item;
        bool stays;
    } cases[] = {
        {menu_item::undo, true},
        {menu_item::redo, true},
        {menu_item::cut, true},
        {menu_item::copy, true},
        {menu_item::paste, true},
        {menu_item::paste_as_plain_text, true},
        {menu_item::delete_selection, true},
        {menu_item::select_all, true},
        {menu_item::emoji, true},
        {menu_item::input_methods, true},
        {menu_item::unicode_character, true},
        {menu_item::spelling, true},
        {menu_item::text_style, true},
        {menu_item::copy_link_address, true},
        {menu_item::copy_image, true},
        {menu_item::copy_image_address, true},
        {menu_item::copy_media_address, false},
        {menu_item::media_control, false},
        {menu_item::navigation, false},
        {menu_item::opens_elsewhere, false},
        {menu_item::saves, false},
        {menu_item::inspects, false},
        {menu_item::unknown, false},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::menu_item_stays(c.item), c.stays) << static_cast<int>(c.item);
}

TEST(ContextMenu, AnItemNoRuleNamesGoes) {
    EXPECT_FALSE(shell::menu_item_stays(static_cast<menu_item>(999)));
}

} // namespace
