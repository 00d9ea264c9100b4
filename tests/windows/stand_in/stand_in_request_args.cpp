#include "stand_in_request_args.hpp"

#include "stand_in_log.hpp"
#include "stand_in_switches.hpp"

namespace stand_in {

namespace {
struct new_window_tag { static constexpr const char* name = "ICoreWebView2NewWindowRequestedEventArgs"; };
struct external_scheme_tag { static constexpr const char* name = "ICoreWebView2LaunchingExternalUriSchemeEventArgs"; };
struct accelerator_key_tag { static constexpr const char* name = "ICoreWebView2AcceleratorKeyPressedEventArgs2"; };
} // namespace

new_window_args::new_window_args(std::wstring uri, bool user_initiated)
    : uri_(std::move(uri)), user_initiated_(user_initiated) {
    using self = new_window_args;
    install_vtable<ICoreWebView2NewWindowRequestedEventArgsVtbl, new_window_tag>([](auto& t) {
        t.get_Uri = getter<&self::uri_>;
        t.put_NewWindow = put_new_window;
        // No window of the stand-in's own is ever handed out.
        t.get_NewWindow = getter<[](const self&) { return static_cast<ICoreWebView2*>(nullptr); }>;
        flag_property<&self::handled_>(t.get_Handled, t.put_Handled);
        t.get_IsUserInitiated = getter<&self::user_initiated_>;
    });
}
bool new_window_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2NewWindowRequestedEventArgs); }
HRESULT new_window_args::put_new_window(self_type* self, ICoreWebView2* window) {
    from(self)->new_window_ = window != nullptr;
    return S_OK;
}

external_scheme_args::external_scheme_args(std::wstring uri, std::wstring initiating_origin, bool user_initiated)
    : uri_(std::move(uri)), origin_(std::move(initiating_origin)), user_initiated_(user_initiated) {
    using self = external_scheme_args;
    install_vtable<ICoreWebView2LaunchingExternalUriSchemeEventArgsVtbl, external_scheme_tag>([](auto& t) {
        t.get_Uri = getter<&self::uri_>;
        t.get_InitiatingOrigin = getter<&self::origin_>;
        t.get_IsUserInitiated = getter<&self::user_initiated_>;
        flag_property<&self::cancel_>(t.get_Cancel, t.put_Cancel);
    });
}
bool external_scheme_args::answers(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2LaunchingExternalUriSchemeEventArgs);
}

accelerator_key_args::accelerator_key_args(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lparam,
                                           bool browser_key_default)
    : kind_(kind), key_(key), lparam_(lparam), browser_key_enabled_(browser_key_default) {
    using self = accelerator_key_args;
    install_vtable<ICoreWebView2AcceleratorKeyPressedEventArgs2Vtbl, accelerator_key_tag>([](auto& t) {
        t.get_KeyEventKind = getter<&self::kind_>;
        t.get_VirtualKey = getter<&self::key_>;
        t.get_KeyEventLParam = getter<&self::lparam_>;
        flag_property<&self::handled_>(t.get_Handled, t.put_Handled);
        flag_property<&self::browser_key_enabled_>(t.get_IsBrowserAcceleratorKeyEnabled,
                                                   t.put_IsBrowserAcceleratorKeyEnabled);
    });
}
bool accelerator_key_args::answers(REFIID iid) {
    // ICoreWebView2AcceleratorKeyPressedEventArgs2 came with runtime 1.0.2210.55.
    if (current_switches().no_accelerator_args2) return is_one_of(iid, {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs});
    return is_one_of(iid, {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs, &IID_ICoreWebView2AcceleratorKeyPressedEventArgs2});
}

} // namespace stand_in
