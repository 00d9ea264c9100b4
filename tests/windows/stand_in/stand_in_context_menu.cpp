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
    install_vtable<ICoreWebView2ContextMenuItemVtbl, menu_item_tag>([](auto& t) {
        t.get_Name = getter<[](const menu_item& m) { return widen(m.name_); }>;
        t.get_Kind = getter<&menu_item::kind>;
        t.get_Children = getter<&menu_item::children_>;
    });
}
bool menu_item::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContextMenuItem); }
nlohmann::json menu_item::shown() const {
    if (!children_) return name_;
    return nlohmann::json{{name_, children_->shown()}};
}
COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND menu_item::kind() const {
    return children_               ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU
           : name_ == "separator" ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR
                                  : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
}

menu_items::menu_items(std::vector<held<menu_item>> items) : items_(std::move(items)) {
    install_vtable<ICoreWebView2ContextMenuItemCollectionVtbl, menu_items_tag>([](auto& t) {
        t.get_Count = getter<[](const menu_items& m) { return static_cast<UINT32>(m.items_.size()); }>;
        t.GetValueAtIndex = get_at;
        t.RemoveValueAtIndex = remove_at;
    });
}
bool menu_items::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContextMenuItemCollection); }
nlohmann::json menu_items::shown() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& i : items_) list.push_back(i->shown());
    return list;
}
HRESULT menu_items::get_at(self_type* self, UINT32 index, ICoreWebView2ContextMenuItem** value) {
    if (!value) return E_POINTER;
    auto& items = from(self)->items_;
    *value = nullptr;
    if (index >= items.size()) return E_INVALIDARG;
    hand_out(value, items[index]);
    return S_OK;
}
HRESULT menu_items::remove_at(self_type* self, UINT32 index) {
    auto& items = from(self)->items_;
    if (index >= items.size()) return E_INVALIDARG;
    items.erase(items.begin() + index);
    return S_OK;
}

context_menu_args::context_menu_args(held<menu_items> items) : items_(std::move(items)) {
    using self = context_menu_args;
    install_vtable<ICoreWebView2ContextMenuRequestedEventArgsVtbl, context_menu_tag>([](auto& t) {
        t.get_MenuItems = getter<&self::items_>;
        flag_property<&self::handled_>(t.get_Handled, t.put_Handled);
    });
}
bool context_menu_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2ContextMenuRequestedEventArgs); }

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
    } else if (target == "video") {
        // Chromium's media menu, its labels in lower camel case.
        items = {item("loop"), item("showControls"), item("pictureInPicture"), item("separator"),
                 item("openVideoInNewTab"), item("saveVideoAs"), item("copyVideoAddress"), item("copyVideoFrame"),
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
