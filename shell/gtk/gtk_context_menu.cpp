#include "gtk_context_menu.hpp"

#include <vector>

#include "loop/callback_guard.hpp"
#include "page_policy/context_menu.hpp"

namespace shell::gtk {

namespace {
// The engine's item in the words of the menu's rule.
menu_item item_of(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY: return menu_item::copy;
        case WEBKIT_CONTEXT_MENU_ACTION_CUT: return menu_item::cut;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return menu_item::paste;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return menu_item::paste_as_plain_text;
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return menu_item::delete_selection;
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return menu_item::select_all;
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS: return menu_item::input_methods;
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE: return menu_item::unicode_character;
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return menu_item::emoji;
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return menu_item::spelling;
        case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
        case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
        case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
        case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
        case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE: return menu_item::text_style;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return menu_item::copy_link_address;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return menu_item::copy_image;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return menu_item::copy_image_address;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD: return menu_item::copy_media_address;
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
        case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return menu_item::media_control;
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return menu_item::navigation;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return menu_item::opens_elsewhere;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return menu_item::saves;
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return menu_item::inspects;
        default: return menu_item::unknown;
    }
}

bool kept(WebKitContextMenuAction action) { return menu_item_stays(item_of(action)); }

// Removes what may not stay, then separators left at either end or doubled. True when
// anything worth showing is left.
bool trim(WebKitContextMenu* menu) {
    std::vector<WebKitContextMenuItem*> doomed;
    for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
        if (webkit_context_menu_item_is_separator(item)) continue;
        // A kept item keeps its submenu whole (input methods); another submenu keeps what may stay.
        auto* submenu = webkit_context_menu_item_get_submenu(item);
        const bool keep = kept(webkit_context_menu_item_get_stock_action(item)) || (submenu && trim(submenu));
        if (!keep) doomed.push_back(item);
    }
    for (auto* item : doomed) webkit_context_menu_remove(menu, item);

    doomed.clear();
    bool after_item = false;
    WebKitContextMenuItem* pending_separator = nullptr;
    for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
        if (!webkit_context_menu_item_is_separator(item)) {
            after_item = true;
            pending_separator = nullptr;
        } else if (!after_item || pending_separator) {
            doomed.push_back(item);
        } else {
            pending_separator = item;
        }
    }
    if (pending_separator) doomed.push_back(pending_separator);
    for (auto* item : doomed) webkit_context_menu_remove(menu, item);
    return webkit_context_menu_get_n_items(menu) > 0;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
    // TRUE shows nothing: over empty page space only navigation items were there.
    return guarded_answer(TRUE, [&]() -> gboolean { return trim(menu) ? FALSE : TRUE; });
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    g_signal_connect(webview, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}
} // namespace

} // namespace shell::gtk

void shell::feature::trim_context_menus(const setup& on) { gtk::install(on); }
