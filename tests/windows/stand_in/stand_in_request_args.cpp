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
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2NewWindowRequestedEventArgsVtbl, new_window_tag>();
        set_unknown(t);
        t.get_Uri = get_uri;
        t.put_NewWindow = put_new_window;
        t.get_NewWindow = get_new_window;
        t.put_Handled = put_handled;
        t.get_Handled = get_handled;
        t.get_IsUserInitiated = get_user_initiated;
        return t;
    }();
    set_vtable(&table);
}
bool new_window_args::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2NewWindowRequestedEventArgs); }
HRESULT new_window_args::get_uri(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = cotask_copy(from(self)->uri_.c_str());
    return S_OK;
}
HRESULT new_window_args::put_new_window(self_type* self, ICoreWebView2* window) {
    from(self)->new_window_ = window != nullptr;
    return S_OK;
}
HRESULT new_window_args::get_new_window(self_type*, ICoreWebView2** window) {
    if (!window) return E_POINTER;
    *window = nullptr;
    return S_OK;
}
HRESULT new_window_args::put_handled(self_type* self, BOOL value) {
    from(self)->handled_ = value != FALSE;
    return S_OK;
}
HRESULT new_window_args::get_handled(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->handled_;
    return S_OK;
}
HRESULT new_window_args::get_user_initiated(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->user_initiated_;
    return S_OK;
}

external_scheme_args::external_scheme_args(std::wstring uri, std::wstring initiating_origin, bool user_initiated)
    : uri_(std::move(uri)), origin_(std::move(initiating_origin)), user_initiated_(user_initiated) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2LaunchingExternalUriSchemeEventArgsVtbl, external_scheme_tag>();
        set_unknown(t);
        t.get_Uri = get_uri;
        t.get_InitiatingOrigin = get_origin;
        t.get_IsUserInitiated = get_user_initiated;
        t.get_Cancel = get_cancel;
        t.put_Cancel = put_cancel;
        return t;
    }();
    set_vtable(&table);
}
bool external_scheme_args::answers(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2LaunchingExternalUriSchemeEventArgs);
}
HRESULT external_scheme_args::get_uri(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = cotask_copy(from(self)->uri_.c_str());
    return S_OK;
}
HRESULT external_scheme_args::get_origin(self_type* self, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = cotask_copy(from(self)->origin_.c_str());
    return S_OK;
}
HRESULT external_scheme_args::get_user_initiated(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->user_initiated_;
    return S_OK;
}
HRESULT external_scheme_args::get_cancel(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->cancel_;
    return S_OK;
}
HRESULT external_scheme_args::put_cancel(self_type* self, BOOL value) {
    from(self)->cancel_ = value != FALSE;
    return S_OK;
}

accelerator_key_args::accelerator_key_args(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lparam,
                                           bool browser_key_default)
    : kind_(kind), key_(key), lparam_(lparam), browser_key_enabled_(browser_key_default) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2AcceleratorKeyPressedEventArgs2Vtbl, accelerator_key_tag>();
        set_unknown(t);
        t.get_KeyEventKind = get_kind;
        t.get_VirtualKey = get_key;
        t.get_KeyEventLParam = get_lparam;
        t.get_Handled = get_handled;
        t.put_Handled = put_handled;
        t.get_IsBrowserAcceleratorKeyEnabled = get_browser_key;
        t.put_IsBrowserAcceleratorKeyEnabled = put_browser_key;
        return t;
    }();
    set_vtable(&table);
}
bool accelerator_key_args::answers(REFIID iid) {
    // ICoreWebView2AcceleratorKeyPressedEventArgs2 came with runtime 1.0.1293.
    return IsEqualIID(iid, IID_ICoreWebView2AcceleratorKeyPressedEventArgs) ||
           (IsEqualIID(iid, IID_ICoreWebView2AcceleratorKeyPressedEventArgs2) && !current_switches().no_accelerator_args2);
}
HRESULT accelerator_key_args::get_kind(self_type* self, COREWEBVIEW2_KEY_EVENT_KIND* value) {
    if (!value) return E_POINTER;
    *value = from(self)->kind_;
    return S_OK;
}
HRESULT accelerator_key_args::get_key(self_type* self, UINT* value) {
    if (!value) return E_POINTER;
    *value = from(self)->key_;
    return S_OK;
}
HRESULT accelerator_key_args::get_lparam(self_type* self, INT* value) {
    if (!value) return E_POINTER;
    *value = from(self)->lparam_;
    return S_OK;
}
HRESULT accelerator_key_args::get_handled(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->handled_;
    return S_OK;
}
HRESULT accelerator_key_args::put_handled(self_type* self, BOOL value) {
    from(self)->handled_ = value != FALSE;
    return S_OK;
}
HRESULT accelerator_key_args::get_browser_key(self_type* self, BOOL* value) {
    if (!value) return E_POINTER;
    *value = from(self)->browser_key_enabled_;
    return S_OK;
}
HRESULT accelerator_key_args::put_browser_key(self_type* self, BOOL value) {
    from(self)->browser_key_enabled_ = value != FALSE;
    return S_OK;
}

} // namespace stand_in
