#pragma once
// A page's permission requests (ICoreWebView2::add_PermissionRequested, and
// ICoreWebView2Frame3::add_PermissionRequested for frames) and what the engine does with
// the host's answer.

#include <map>
#include <string>
#include <utility>

#include "stand_in_com.hpp"
#include "stand_in_deferral.hpp"

namespace stand_in {

class permission_args final : public com_object<permission_args, ICoreWebView2PermissionRequestedEventArgs3>,
                              public deferrable {
public:
    permission_args(COREWEBVIEW2_PERMISSION_KIND kind, std::wstring origin, bool user_initiated);
    static bool answers(REFIID iid);
    COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }
    bool handled() const { return handled_; }
    bool saves_in_profile() const { return saves_in_profile_; }

private:
    using self_type = ICoreWebView2PermissionRequestedEventArgs3;
    static HRESULT STDMETHODCALLTYPE put_state(self_type* self, COREWEBVIEW2_PERMISSION_STATE value);

    COREWEBVIEW2_PERMISSION_KIND kind_;
    std::wstring origin_;
    bool user_initiated_;
    // get_State: "The default value is COREWEBVIEW2_PERMISSION_STATE_DEFAULT";
    // Args3::put_SavesInProfile: the state "is saved in the profile by default".
    COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    bool handled_ = false;
    bool saves_in_profile_ = true;
};

// The permission kind named by the driver ("notifications", "microphone", ...), or
// COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION.
COREWEBVIEW2_PERMISSION_KIND permission_kind_named(const std::string& name);
const char* permission_kind_name(COREWEBVIEW2_PERMISSION_KIND kind);

// The answers the engine keeps in its profile, by origin and kind, for as long as the
// stand-in's process lives.
std::map<std::pair<std::string, int>, COREWEBVIEW2_PERMISSION_STATE>& saved_permission_states();

} // namespace stand_in
