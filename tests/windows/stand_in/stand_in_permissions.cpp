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
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2PermissionRequestedEventArgs3Vtbl, permission_tag>();
        set_unknown(t);
        t.get_Uri = get_uri;
        t.get_PermissionKind = get_kind;
        t.get_IsUserInitiated = get_user_initiated;
        t.get_State = get_state;
        t.put_State = put_state;
        t.GetDeferral = get_deferral;
        t.get_Handled = get_handled;
        t.put_Handled = put_handled;
        t.get_SavesInProfile = get_saves;
        t.put_SavesInProfile = put_saves;
        return t;
    }();
    set_vtable(&table);
}

bool permission_args::answers(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2PermissionRequestedEventArgs) ||
           IsEqualIID(iid, IID_ICoreWebView2PermissionRequestedEventArgs2) ||
           IsEqualIID(iid, IID_ICoreWebView2PermissionRequestedEventArgs3);
}

void permission_args::when_complete(std::function<void()> then) {
    if (completed_) then();
    else then_ = std::move(then);
}

void permission_args::settle() {
    completed_ = true;
    if (then_) std::exchange(then_, nullptr)();
}

HRESULT permission_args::get_uri(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    // get_Uri: "The origin of the web content that requests the permission."
    *value = cotask_copy(from(self)->origin_.c_str());
    return S_OK;
}
HRESULT permission_args::get_kind(self_type* self, COREWEBVIEW2_PERMISSION_KIND* value) {
    if (!value) return E_POINTER;
    *value = from(self)->kind_;
    return S_OK;
}
HRESULT permission_args::get_user_initiated(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->user_initiated_;
    return S_OK;
}
HRESULT permission_args::get_state(self_type* self, COREWEBVIEW2_PERMISSION_STATE* value) {
    if (!value) return E_POINTER;
    *value = from(self)->state_;
    return S_OK;
}
HRESULT permission_args::put_state(self_type* self, COREWEBVIEW2_PERMISSION_STATE value) {
    from(self)->state_ = value;
    return S_OK;
}
HRESULT permission_args::get_deferral(self_type* self, ICoreWebView2Deferral** value) {
    if (!value) return E_POINTER;
    permission_args* a = from(self);
    a->deferral_taken_ = true;
    held<ICoreWebView2PermissionRequestedEventArgs3> keep(a->get());
    *value = (new deferral([a, keep] { a->settle(); }))->get();
    return S_OK;
}
HRESULT permission_args::get_handled(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->handled_;
    return S_OK;
}
HRESULT permission_args::put_handled(self_type* self, BOOL value) {
    from(self)->handled_ = value != FALSE;
    return S_OK;
}
HRESULT permission_args::get_saves(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->saves_in_profile_;
    return S_OK;
}
HRESULT permission_args::put_saves(self_type* self, BOOL value) {
    from(self)->saves_in_profile_ = value != FALSE;
    return S_OK;
}

} // namespace stand_in
