#pragma once
// The web view's settings: switches the host may read and set, each change logged.

#include <array>

#include "stand_in_com.hpp"

namespace stand_in {

enum class setting : std::size_t {
    script,
    web_message,
    default_script_dialogs,
    status_bar,
    dev_tools,
    default_context_menus,
    host_objects,
    zoom_control,
    built_in_error_page,
    browser_accelerator_keys,
    password_autosave,
    general_autofill,
    pinch_zoom,
    swipe_navigation,
    count
};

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
