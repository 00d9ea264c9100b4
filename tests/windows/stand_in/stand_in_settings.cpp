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
    install_vtable<ICoreWebView2Settings6Vtbl, settings_tag>([](auto& t) {
// Both slots of a setting, named as the SDK names them.
#define STAND_IN_SETTING(Name, which) \
    t.get_##Name = get_flag<setting::which>; \
    t.put_##Name = put_flag<setting::which>
        STAND_IN_SETTING(IsScriptEnabled, script);
        STAND_IN_SETTING(IsWebMessageEnabled, web_message);
        STAND_IN_SETTING(AreDefaultScriptDialogsEnabled, default_script_dialogs);
        STAND_IN_SETTING(IsStatusBarEnabled, status_bar);
        STAND_IN_SETTING(AreDevToolsEnabled, dev_tools);
        STAND_IN_SETTING(AreDefaultContextMenusEnabled, default_context_menus);
        STAND_IN_SETTING(AreHostObjectsAllowed, host_objects);
        STAND_IN_SETTING(IsZoomControlEnabled, zoom_control);
        STAND_IN_SETTING(IsBuiltInErrorPageEnabled, built_in_error_page);
        STAND_IN_SETTING(AreBrowserAcceleratorKeysEnabled, browser_accelerator_keys);
        STAND_IN_SETTING(IsPasswordAutosaveEnabled, password_autosave);
        STAND_IN_SETTING(IsGeneralAutofillEnabled, general_autofill);
        STAND_IN_SETTING(IsPinchZoomEnabled, pinch_zoom);
        STAND_IN_SETTING(IsSwipeNavigationEnabled, swipe_navigation);
#undef STAND_IN_SETTING
    });
}

bool settings::answers(REFIID iid) {
    return is_one_of(iid, {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
                           &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6});
}

template <setting Which>
HRESULT settings::get_flag(self_type* self, BOOL* value) {
    return getter<[](const settings& s) { return s.flags_[static_cast<std::size_t>(Which)]; }>(self, value);
}

template <setting Which>
HRESULT settings::put_flag(self_type* self, BOOL value) {
    from(self)->flags_[static_cast<std::size_t>(Which)] = value != FALSE;
    log("settings.put", {{"name", setting_names[static_cast<std::size_t>(Which)]}, {"value", value != FALSE}});
    return S_OK;
}

} // namespace stand_in
