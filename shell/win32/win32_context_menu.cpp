#include "win32_context_menu.hpp"

#include <string_view>

#include "win32_com_handlers.hpp"

namespace shell::win32 {

namespace {
// What may stay, by the engine's item names. A list of what stays rather than what goes,
// so items a newer runtime adds stay out.
bool kept(std::wstring_view name) {
    constexpr std::wstring_view names[] = {L"cut",   L"copy",  L"paste",    L"pasteAndMatchStyle", L"selectAll",
                                           L"undo",  L"redo",  L"emoji",    L"copyLinkLocation",   L"copyImage",
                                           L"copyImageLocation", L"spellCheck"};
    for (const auto kept_name : names)
        if (name == kept_name) return true;
    return false;
}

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
