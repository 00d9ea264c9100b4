#pragma once
// The web view's profile (ICoreWebView2_13::get_Profile): the permission states it keeps
// for origins (ICoreWebView2Profile4::SetPermissionState), which the page reads back as
// Notification.permission and permissions.query().

#include "stand_in_com.hpp"

namespace stand_in {

class profile final : public com_object<profile, ICoreWebView2Profile4> {
public:
    profile();
    static bool answers(REFIID iid);

private:
    using self_type = ICoreWebView2Profile4;
    static HRESULT STDMETHODCALLTYPE set_permission_state(self_type* self, COREWEBVIEW2_PERMISSION_KIND kind,
                                                          LPCWSTR origin, COREWEBVIEW2_PERMISSION_STATE state,
                                                          ICoreWebView2SetPermissionStateCompletedHandler* handler);
};

// What the page reads for `kind` at `origin`: "granted", "denied" or "default" (as
// Notification.permission names them).
const char* permission_read_by_page(const std::string& origin, COREWEBVIEW2_PERMISSION_KIND kind);

} // namespace stand_in
