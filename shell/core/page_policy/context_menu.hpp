#pragma once
// What stays of the web view's own context menu, on every engine. A backend names each of
// its engine's items in these words and keeps those that stay; an item it cannot name is
// `unknown`, which goes, so that items a newer engine adds stay out.

namespace shell {

enum class menu_item {
    // Editing, where the player edits text.
    undo,
    redo,
    cut,
    copy,
    paste,
    paste_as_plain_text,
    delete_selection,
    select_all,
    emoji,
    input_methods,       // the input method's own submenu
    unicode_character,   // inserting a Unicode control character
    spelling,            // a guess, "no guesses", ignore or learn a word, the spelling submenu
    text_style,          // font, bold, italic, underline, outline
    // Copying what is under the pointer.
    copy_link_address,
    copy_image,
    copy_image_address,
    copy_media_address,  // a video's or audio's address
    // The page's media.
    media_control,       // play, pause, mute, loop, show controls, picture in picture, fullscreen video
    // The browser's.
    navigation,          // back, forward, stop, reload
    opens_elsewhere,     // open a link, image, frame or media in a new window
    saves,               // download or save a link, image or media, save the page, print
    inspects,            // inspect, view source
    unknown,
};

// Whether `item` stays in the menu.
bool menu_item_stays(menu_item item);

} // namespace shell
