#include "stand_in_settings.hpp"

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct settings_tag { static constexpr const char* name = "ICoreWebView2Settings6"; };

constexpr std::array<const char*, static_cast<std::size_t>(setting::count)> setting_names = {
    "IsScriptEnabled",         "IsWebMessageEnabled",   "AreDefaultScriptDialogsEnabled",
    "IsStatusBarEnabled",      "AreDevToolsEnabled",    "AreDefaultContextMenusEnabled",
    "AreHostObjectsAllowed",   "IsZoomControlEnabled",  "IsBuiltInErrorPageEnabled",
    "AreBrowserAcceleratorKeysEnabled", "IsPasswordAutosaveEnabled", "IsGeneralAutofillEnabled",
    "IsPinchZoomEnabled",      "IsSwipeNavigationEnabled"};
} // namespace

settings::settings() {
    // The engine's defaults: everything on but password saving.
    flags_.fill(true);
    flags_[static_cast<std::size_t>(setting::password_autosave)] = false;
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2Settings6Vtbl, settings_tag>();
        set_unknown(t);
        t.get_IsScriptEnabled = get_flag<setting::script>;
        t.put_IsScriptEnabled = put_flag<setting::script>;
        t.get_IsWebMessageEnabled = get_flag<setting::web_message>;
        t.put_IsWebMessageEnabled = put_flag<setting::web_message>;
        t.get_AreDefaultScriptDialogsEnabled = get_flag<setting::default_script_dialogs>;
        t.put_AreDefaultScriptDialogsEnabled = put_flag<setting::default_script_dialogs>;
        t.get_IsStatusBarEnabled = get_flag<setting::status_bar>;
        t.put_IsStatusBarEnabled = put_flag<setting::status_bar>;
        t.get_AreDevToolsEnabled = get_flag<setting::dev_tools>;
        t.put_AreDevToolsEnabled = put_flag<setting::dev_tools>;
        t.get_AreDefaultContextMenusEnabled = get_flag<setting::default_context_menus>;
        t.put_AreDefaultContextMenusEnabled = put_flag<setting::default_context_menus>;
        t.get_AreHostObjectsAllowed = get_flag<setting::host_objects>;
        t.put_AreHostObjectsAllowed = put_flag<setting::host_objects>;
        t.get_IsZoomControlEnabled = get_flag<setting::zoom_control>;
        t.put_IsZoomControlEnabled = put_flag<setting::zoom_control>;
        t.get_IsBuiltInErrorPageEnabled = get_flag<setting::built_in_error_page>;
        t.put_IsBuiltInErrorPageEnabled = put_flag<setting::built_in_error_page>;
        t.get_AreBrowserAcceleratorKeysEnabled = get_flag<setting::browser_accelerator_keys>;
        t.put_AreBrowserAcceleratorKeysEnabled = put_flag<setting::browser_accelerator_keys>;
        t.get_IsPasswordAutosaveEnabled = get_flag<setting::password_autosave>;
        t.put_IsPasswordAutosaveEnabled = put_flag<setting::password_autosave>;
        t.get_IsGeneralAutofillEnabled = get_flag<setting::general_autofill>;
        t.put_IsGeneralAutofillEnabled = put_flag<setting::general_autofill>;
        t.get_IsPinchZoomEnabled = get_flag<setting::pinch_zoom>;
        t.put_IsPinchZoomEnabled = put_flag<setting::pinch_zoom>;
        t.get_IsSwipeNavigationEnabled = get_flag<setting::swipe_navigation>;
        t.put_IsSwipeNavigationEnabled = put_flag<setting::swipe_navigation>;
        return t;
    }();
    set_vtable(&table);
}

bool settings::answers(REFIID iid) {
    for (const IID* known : {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
                             &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6})
        if (IsEqualIID(iid, *known)) return true;
    return false;
}

template <setting Which>
HRESULT settings::get_flag(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->flags_[static_cast<std::size_t>(Which)];
    return S_OK;
}

template <setting Which>
HRESULT settings::put_flag(self_type* self, BOOL value) {
    from(self)->flags_[static_cast<std::size_t>(Which)] = value != FALSE;
    log("settings.put", {{"name", setting_names[static_cast<std::size_t>(Which)]}, {"value", value != FALSE}});
    return S_OK;
}

} // namespace stand_in
