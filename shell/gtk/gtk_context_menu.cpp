#include "gtk_context_menu.hpp"

#include <vector>

#include "loop/callback_guard.hpp"

namespace shell::gtk {

namespace {
// What may stay: editing where the player edits text, copying, spelling and media controls.
// A list of what stays rather than what goes, so items a newer engine adds stay out.
bool kept(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
        case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
        case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
        case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
        case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
        case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return true;
        default: return false;
    }
}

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
