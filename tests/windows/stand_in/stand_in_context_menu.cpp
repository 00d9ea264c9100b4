#include "stand_in_context_menu.hpp"

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct menu_item_tag { static constexpr const char* name = "ICoreWebView2ContextMenuItem"; };
struct menu_items_tag { static constexpr const char* name = "ICoreWebView2ContextMenuItemCollection"; };
struct context_menu_tag { static constexpr const char* name = "ICoreWebView2ContextMenuRequestedEventArgs"; };

held<menu_item> item(const char* name, std::vector<held<menu_item>> children = {}) {
    return held<menu_item>::adopt(new menu_item(name, std::move(children)));
}
} // namespace

menu_item::menu_item(std::string name, std::vector<held<menu_item>> children)
    : name_(std::move(name)),
      children_(children.empty() ? held<menu_items>() : held<menu_items>::adopt(new menu_items(std::move(children)))) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2ContextMenuItemVtbl, menu_item_tag>();
        set_unknown(t);
        t.get_Name = get_name;
        t.get_Kind = get_kind;
        t.get_Children = get_children;
        return t;
    }();
    set_vtable(&table);
}
bool menu_item::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContextMenuItem); }
nlohmann::json menu_item::shown() const {
    if (!children_) return name_;
    return nlohmann::json{{name_, children_->shown()}};
}
HRESULT menu_item::get_name(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = cotask_copy(widen(from(self)->name_).c_str());
    return S_OK;
}
HRESULT menu_item::get_kind(self_type* self, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* value) {
    if (!value) return E_POINTER;
    const menu_item* m = from(self);
    *value = m->children_           ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU
             : m->name_ == "separator" ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR
                                       : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    return S_OK;
}
HRESULT menu_item::get_children(self_type* self, ICoreWebView2ContextMenuItemCollection** value) {
    if (!value) return E_POINTER;
    menu_item* m = from(self);
    *value = m->children_ ? reinterpret_cast<ICoreWebView2ContextMenuItemCollection*>(m->children_.share()) : nullptr;
    return S_OK;
}

menu_items::menu_items(std::vector<held<menu_item>> items) : items_(std::move(items)) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2ContextMenuItemCollectionVtbl, menu_items_tag>();
        set_unknown(t);
        t.get_Count = get_count;
        t.GetValueAtIndex = get_at;
        t.RemoveValueAtIndex = remove_at;
        return t;
    }();
    set_vtable(&table);
}
bool menu_items::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContextMenuItemCollection); }
nlohmann::json menu_items::shown() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& i : items_) list.push_back(i->shown());
    return list;
}
HRESULT menu_items::get_count(self_type* self, UINT32* value) {
    if (!value) return E_POINTER;
    *value = static_cast<UINT32>(from(self)->items_.size());
    return S_OK;
}
HRESULT menu_items::get_at(self_type* self, UINT32 index, ICoreWebView2ContextMenuItem** value) {
    if (!value) return E_POINTER;
    auto& items = from(self)->items_;
    *value = nullptr;
    if (index >= items.size()) return E_INVALIDARG;
    *value = reinterpret_cast<ICoreWebView2ContextMenuItem*>(items[index].share());
    return S_OK;
}
HRESULT menu_items::remove_at(self_type* self, UINT32 index) {
    auto& items = from(self)->items_;
    if (index >= items.size()) return E_INVALIDARG;
    items.erase(items.begin() + index);
    return S_OK;
}

context_menu_args::context_menu_args(held<menu_items> items) : items_(std::move(items)) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2ContextMenuRequestedEventArgsVtbl, context_menu_tag>();
        set_unknown(t);
        t.get_MenuItems = get_items;
        t.put_Handled = put_handled;
        t.get_Handled = get_handled;
        return t;
    }();
    set_vtable(&table);
}
bool context_menu_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContextMenuRequestedEventArgs); }
HRESULT context_menu_args::get_items(self_type* self, ICoreWebView2ContextMenuItemCollection** value) {
    if (!value) return E_POINTER;
    *value = reinterpret_cast<ICoreWebView2ContextMenuItemCollection*>(from(self)->items_.share());
    return S_OK;
}
HRESULT context_menu_args::put_handled(self_type* self, BOOL value) {
    from(self)->handled_ = value != FALSE;
    return S_OK;
}
HRESULT context_menu_args::get_handled(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->handled_;
    return S_OK;
}

held<menu_items> default_menu(const std::string& target) {
    // Names as ICoreWebView2ContextMenuItem::get_Name gives them ("saveAs", "copyImage",
    // "openLinkInNewWindow", "cut", "copy", "paste" are the reference's own examples; the
    // rest follow its rule: the English label in lower camel case). The reference does not
    // list every item; these menus hold more than a player needs, the harder case.
    std::vector<held<menu_item>> items;
    if (target == "editable") {
        items = {item("emoji"), item("separator"), item("undo"), item("redo"), item("separator"), item("cut"),
                 item("copy"), item("paste"), item("pasteAndMatchStyle"), item("selectAll"), item("separator"),
                 item("writingDirection", {item("default"), item("leftToRight"), item("rightToLeft")}),
                 item("separator"), item("inspectElement")};
    } else if (target == "link") {
        items = {item("openLinkInNewWindow"), item("saveLinkAs"), item("copyLinkLocation"), item("separator"),
                 item("share", {item("createQrCode")}), item("separator"), item("inspectElement")};
    } else if (target == "image") {
        items = {item("openImageInNewWindow"), item("saveImageAs"), item("copyImage"), item("copyImageLocation"),
                 item("separator"), item("inspectElement")};
    } else if (target == "selection") {
        items = {item("copy"), item("separator"), item("webCapture"), item("print"), item("separator"),
                 item("inspectElement")};
    } else {
        items = {item("back"), item("forward"), item("reload"), item("separator"), item("saveAs"), item("print"),
                 item("share", {item("createQrCode")}), item("webCapture"), item("separator"), item("inspectElement")};
    }
    return held<menu_items>::adopt(new menu_items(std::move(items)));
}

} // namespace stand_in
