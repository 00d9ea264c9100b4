#include "stand_in_profile.hpp"

#include <string>

#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_permissions.hpp"

namespace stand_in {

namespace {
struct profile_tag { static constexpr const char* name = "ICoreWebView2Profile4"; };

// SetPermissionState: "The origin should have a valid scheme and host (e.g.
// "https://www.example.com"), otherwise the method fails with E_INVALIDARG. Additional URI
// parts like path and fragment are ignored."
bool origin_of(const std::wstring& text, std::string& origin) {
    const std::string address = narrow(text.c_str());
    const auto scheme_end = address.find("://");
    if (scheme_end == std::string::npos || scheme_end == 0 || address.size() == scheme_end + 3) return false;
    const auto path = address.find_first_of("/?#", scheme_end + 3);
    origin = path == std::string::npos ? address : address.substr(0, path);
    return true;
}
} // namespace

profile::profile() {
    install_vtable<ICoreWebView2Profile4Vtbl, profile_tag>([](auto& t) { t.SetPermissionState = set_permission_state; });
}

bool profile::answers(REFIID iid) {
    return is_one_of(iid, {&IID_ICoreWebView2Profile, &IID_ICoreWebView2Profile2, &IID_ICoreWebView2Profile3,
                           &IID_ICoreWebView2Profile4});
}

HRESULT profile::set_permission_state(self_type*, COREWEBVIEW2_PERMISSION_KIND kind, LPCWSTR origin_text,
                                      COREWEBVIEW2_PERMISSION_STATE state,
                                      ICoreWebView2SetPermissionStateCompletedHandler* handler) {
    std::string origin;
    if (!origin_text || !origin_of(origin_text, origin)) {
        log("SetPermissionState", {{"kind", permission_kind_name(kind)}, {"error", "E_INVALIDARG"}});
        return E_INVALIDARG;
    }
    // "The change persists across sessions until it is changed by another call to
    // SetPermissionState, or by setting the State property in PermissionRequestedEventArgs.
    // Setting the state to COREWEBVIEW2_PERMISSION_STATE_DEFAULT will erase any state saved
    // in the profile and restore the default behavior." (Kept for the stand-in's process.)
    const auto key = std::make_pair(origin, static_cast<int>(kind));
    if (state == COREWEBVIEW2_PERMISSION_STATE_DEFAULT)
        saved_permission_states().erase(key);
    else
        saved_permission_states()[key] = state;
    log("SetPermissionState", {{"kind", permission_kind_name(kind)}, {"origin", origin},
                               {"state", permission_read_by_page(origin, kind)}});
    // "asynchronously": the handler comes later, from the loop.
    if (handler) {
        handler->lpVtbl->AddRef(handler);
        post([handler] {
            handler->lpVtbl->Invoke(handler, S_OK);
            handler->lpVtbl->Release(handler);
        });
    }
    return S_OK;
}

const char* permission_read_by_page(const std::string& origin, COREWEBVIEW2_PERMISSION_KIND kind) {
    const auto saved = saved_permission_states().find(std::make_pair(origin, static_cast<int>(kind)));
    if (saved == saved_permission_states().end()) return "default";
    return saved->second == COREWEBVIEW2_PERMISSION_STATE_ALLOW ? "granted" : "denied";
}

} // namespace stand_in
