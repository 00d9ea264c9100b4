#include "stand_in_permissions.hpp"

#include <array>

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct permission_tag { static constexpr const char* name = "ICoreWebView2PermissionRequestedEventArgs3"; };

constexpr std::array<std::pair<const char*, COREWEBVIEW2_PERMISSION_KIND>, 13> kinds = {{
    {"microphone", COREWEBVIEW2_PERMISSION_KIND_MICROPHONE},
    {"camera", COREWEBVIEW2_PERMISSION_KIND_CAMERA},
    {"geolocation", COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION},
    {"notifications", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS},
    {"sensors", COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS},
    {"clipboard_read", COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ},
    {"automatic_downloads", COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS},
    {"file_read_write", COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE},
    {"autoplay", COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY},
    {"local_fonts", COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS},
    {"midi", COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES},
    {"window_management", COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT},
    {"persistent_storage", COREWEBVIEW2_PERMISSION_KIND_PERSISTENT_STORAGE},
}};
} // namespace

COREWEBVIEW2_PERMISSION_KIND permission_kind_named(const std::string& name) {
    for (const auto& [text, kind] : kinds)
        if (name == text) return kind;
    return COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
}

const char* permission_kind_name(COREWEBVIEW2_PERMISSION_KIND kind) {
    for (const auto& [text, value] : kinds)
        if (kind == value) return text;
    return "unknown";
}

std::map<std::pair<std::string, int>, COREWEBVIEW2_PERMISSION_STATE>& saved_permission_states() {
    static std::map<std::pair<std::string, int>, COREWEBVIEW2_PERMISSION_STATE> states;
    return states;
}

permission_args::permission_args(COREWEBVIEW2_PERMISSION_KIND kind, std::wstring origin, bool user_initiated)
    : kind_(kind), origin_(std::move(origin)), user_initiated_(user_initiated) {
    using self = permission_args;
    install_vtable<ICoreWebView2PermissionRequestedEventArgs3Vtbl, permission_tag>([](auto& t) {
        // get_Uri: "The origin of the web content that requests the permission."
        t.get_Uri = getter<&self::origin_>;
        t.get_PermissionKind = getter<&self::kind_>;
        t.get_IsUserInitiated = getter<[](const self& a) { return a.user_initiated_ ? TRUE : FALSE; }>;
        t.get_State = getter<&self::state_>;
        t.put_State = put_state;
        t.GetDeferral = deferral_getter<self>;
        flag_property<&self::handled_>(t.get_Handled, t.put_Handled);
        flag_property<&self::saves_in_profile_>(t.get_SavesInProfile, t.put_SavesInProfile);
    });
}

bool permission_args::answers(REFIID iid) {
    return is_one_of(iid, {&IID_ICoreWebView2PermissionRequestedEventArgs, &IID_ICoreWebView2PermissionRequestedEventArgs2,
                           &IID_ICoreWebView2PermissionRequestedEventArgs3});
}

HRESULT permission_args::put_state(self_type* self, COREWEBVIEW2_PERMISSION_STATE value) {
    from(self)->state_ = value;
    return S_OK;
}

} // namespace stand_in
