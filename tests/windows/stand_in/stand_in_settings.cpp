#include "stand_in_settings.hpp"

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct settings_tag { static constexpr const char* name = "ICoreWebView2Settings6"; };
} // namespace

settings::settings() {
    // The engine's defaults: everything on but password saving.
    flags_.fill(true);
    flags_[static_cast<std::size_t>(setting::password_autosave)] = false;
    install_vtable<ICoreWebView2Settings6Vtbl, settings_tag>([](auto& t) {
#define STAND_IN_SETTING_SLOTS(sdk_name, name) \
    t.get_##sdk_name = get_flag<setting::name>;   \
    t.put_##sdk_name = put_flag<setting::name>;
        STAND_IN_SETTINGS(STAND_IN_SETTING_SLOTS)
#undef STAND_IN_SETTING_SLOTS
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
    log("settings.put", {{"name", sdk_name(Which)}, {"value", value != FALSE}});
    return S_OK;
}

} // namespace stand_in
