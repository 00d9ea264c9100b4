#pragma once
// The engine's own context menu as ContextMenuRequested (ICoreWebView2_11) hands it to
// the host: items named in lower camel case (ICoreWebView2ContextMenuItem::get_Name),
// separators and submenus, which the host may remove or mark handled.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stand_in_com.hpp"

namespace stand_in {

class menu_items;

class menu_item final : public com_object<menu_item, ICoreWebView2ContextMenuItem> {
public:
    // A separator when `name` is "separator"; a submenu when it has children.
    menu_item(std::string name, std::vector<held<menu_item>> children = {});
    static bool answers(REFIID iid);
    // The item as the player would see it: its name, or {name: [children]}.
    nlohmann::json shown() const;

private:
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind() const;
    std::string name_;
    held<menu_items> children_;
};

class menu_items final : public com_object<menu_items, ICoreWebView2ContextMenuItemCollection> {
public:
    explicit menu_items(std::vector<held<menu_item>> items);
    static bool answers(REFIID iid);
    nlohmann::json shown() const;
    bool empty() const { return items_.empty(); }

private:
    using self_type = ICoreWebView2ContextMenuItemCollection;
    static HRESULT STDMETHODCALLTYPE get_at(self_type* self, UINT32 index, ICoreWebView2ContextMenuItem** value);
    static HRESULT STDMETHODCALLTYPE remove_at(self_type* self, UINT32 index);
    std::vector<held<menu_item>> items_;
};

class context_menu_args final
    : public com_object<context_menu_args, ICoreWebView2ContextMenuRequestedEventArgs> {
public:
    explicit context_menu_args(held<menu_items> items);
    static bool answers(REFIID iid);
    bool handled() const { return handled_; }
    const menu_items& items() const { return *items_; }

private:
    held<menu_items> items_;
    bool handled_ = false;
};

// The engine's menu for what was right-clicked: "page" (empty page space), "editable"
// (a text field), "link", "image" or "selection".
held<menu_items> default_menu(const std::string& target);

} // namespace stand_in
