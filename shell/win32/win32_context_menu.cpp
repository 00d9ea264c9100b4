#include "win32_context_menu.hpp"

#include <string_view>

#include "page_policy/context_menu.hpp"
#include "win32_com_handlers.hpp"

namespace shell::win32 {

namespace {
// The engine's item, by its name, in the words of the menu's rule. The reference names a
// few items ("saveAs", "copyImage", "openLinkInNewWindow") and gives the rule for the rest:
// the English label in lower camel case. The names of the media items are not given; an
// item named nowhere here is `unknown`, which goes.
menu_item item_of(std::wstring_view name) {
    struct named {
        std::wstring_view name;
        menu_item item;
    };
    static constexpr named names[] = {
        {L"undo", menu_item::undo},
        {L"redo", menu_item::redo},
        {L"cut", menu_item::cut},
        {L"copy", menu_item::copy},
        {L"paste", menu_item::paste},
        {L"pasteAndMatchStyle", menu_item::paste_as_plain_text},
        {L"selectAll", menu_item::select_all},
        {L"emoji", menu_item::emoji},
        {L"spellCheck", menu_item::spelling},
        {L"copyLinkLocation", menu_item::copy_link_address},
        {L"copyImage", menu_item::copy_image},
        {L"copyImageLocation", menu_item::copy_image_address},
        {L"openLinkInNewWindow", menu_item::opens_elsewhere},
        {L"saveAs", menu_item::saves},
    };
    for (const auto& [known, item] : names)
        if (name == known) return item;
    return menu_item::unknown;
}

bool kept(std::wstring_view name) { return menu_item_stays(item_of(name)); }

COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind_of(ICoreWebView2ContextMenuItem* item) {
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    item->get_Kind(&kind);
    return kind;
}

// Removes what may not stay, then separators left at either end or doubled. True when
// anything worth showing is left.
bool trim(ICoreWebView2ContextMenuItemCollection* items) {
    UINT32 count = 0;
    items->get_Count(&count);
    for (UINT32 i = count; i-- > 0;) {
        com_ptr<ICoreWebView2ContextMenuItem> item;
        if (FAILED(items->GetValueAtIndex(i, item.put())) || !item) continue;
        const auto kind = kind_of(item.get());
        if (kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR) continue;
        bool keep = false;
        if (kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU) {
            com_ptr<ICoreWebView2ContextMenuItemCollection> children;
            keep = SUCCEEDED(item->get_Children(children.put())) && children && trim(children.get());
        } else {
            cotask_string name;
            keep = SUCCEEDED(item->get_Name(name.put())) && name && kept(name.get());
        }
        if (!keep) items->RemoveValueAtIndex(i);
    }

    // From the end: a separator goes when no item follows it before the next separator.
    bool item_after = false;
    items->get_Count(&count);
    for (UINT32 i = count; i-- > 0;) {
        com_ptr<ICoreWebView2ContextMenuItem> item;
        if (FAILED(items->GetValueAtIndex(i, item.put())) || !item) continue;
        if (kind_of(item.get()) != COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR)
            item_after = true;
        else if (!item_after)
            items->RemoveValueAtIndex(i);
        else
            item_after = false;
    }
    // Then one left in front.
    com_ptr<ICoreWebView2ContextMenuItem> first;
    if (SUCCEEDED(items->GetValueAtIndex(0, first.put())) && first &&
        kind_of(first.get()) == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR)
        items->RemoveValueAtIndex(0);
    items->get_Count(&count);
    return count > 0;
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    const auto newer = com_ptr<ICoreWebView2>(webview).query<ICoreWebView2_11>(IID_ICoreWebView2_11);
    if (!newer) return;
    auto on_menu = make_callback<context_menu_requested_callback>(
        [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
            com_ptr<ICoreWebView2ContextMenuItemCollection> items;
            if (FAILED(args->get_MenuItems(items.put())) || !items) return S_OK;
            // Handled with nothing left: the engine shows no menu.
            if (!trim(items.get())) args->put_Handled(TRUE);
            return S_OK;
        });
    EventRegistrationToken token{};
    newer->add_ContextMenuRequested(on_menu.get(), &token);
}
} // namespace

} // namespace shell::win32

void shell::feature::trim_context_menus(const setup& on) { win32::install(on); }
