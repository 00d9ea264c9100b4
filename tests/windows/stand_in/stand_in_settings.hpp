#pragma once
// The web view's settings: switches the host may read and set, each change logged.

#include <array>

#include "stand_in_com.hpp"

namespace stand_in {

// Every setting the host may read and change: its name in the SDK (get_<Name> and
// put_<Name>) and ours, in ICoreWebView2Settings order.
#define STAND_IN_SETTINGS(X) \
    X(IsScriptEnabled, script) \
    X(IsWebMessageEnabled, web_message) \
    X(AreDefaultScriptDialogsEnabled, default_script_dialogs) \
    X(IsStatusBarEnabled, status_bar) \
    X(AreDevToolsEnabled, dev_tools) \
    X(AreDefaultContextMenusEnabled, default_context_menus) \
    X(AreHostObjectsAllowed, host_objects) \
    X(IsZoomControlEnabled, zoom_control) \
    X(IsBuiltInErrorPageEnabled, built_in_error_page) \
    X(AreBrowserAcceleratorKeysEnabled, browser_accelerator_keys) \
    X(IsPasswordAutosaveEnabled, password_autosave) \
    X(IsGeneralAutofillEnabled, general_autofill) \
    X(IsPinchZoomEnabled, pinch_zoom) \
    X(IsSwipeNavigationEnabled, swipe_navigation)

STAND_IN_MEMBERS(setting, STAND_IN_SETTINGS)

class settings final : public com_object<settings, ICoreWebView2Settings6> {
public:
    settings();
    static bool answers(REFIID iid);
    bool is_on(setting which) const { return flags_[static_cast<std::size_t>(which)]; }

private:
    using self_type = ICoreWebView2Settings6;
    template <setting Which>
    static HRESULT STDMETHODCALLTYPE get_flag(self_type* self, BOOL* value);
    template <setting Which>
    static HRESULT STDMETHODCALLTYPE put_flag(self_type* self, BOOL value);

    std::array<bool, static_cast<std::size_t>(setting::count)> flags_;
};

} // namespace stand_in
