#pragma once
// Event arguments for what the page asks of the engine beyond its own document: a new
// window, another program's scheme, and a key that may be the browser's.

#include <string>

#include "stand_in_com.hpp"

namespace stand_in {

class new_window_args final : public com_object<new_window_args, ICoreWebView2NewWindowRequestedEventArgs> {
public:
    new_window_args(std::wstring uri, bool user_initiated);
    static bool answers(REFIID iid);
    bool handled() const { return handled_; }
    bool given_window() const { return new_window_; }

private:
    using self_type = ICoreWebView2NewWindowRequestedEventArgs;
    static HRESULT STDMETHODCALLTYPE put_new_window(self_type* self, ICoreWebView2* window);
    std::wstring uri_;
    bool user_initiated_;
    bool handled_ = false;
    bool new_window_ = false;
};

class external_scheme_args final
    : public com_object<external_scheme_args, ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
public:
    external_scheme_args(std::wstring uri, std::wstring initiating_origin, bool user_initiated);
    static bool answers(REFIID iid);
    bool cancelled() const { return cancel_; }

private:
    std::wstring uri_;
    std::wstring origin_;
    bool user_initiated_;
    bool cancel_ = false;
};

class accelerator_key_args final
    : public com_object<accelerator_key_args, ICoreWebView2AcceleratorKeyPressedEventArgs2> {
public:
    accelerator_key_args(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lparam, bool browser_key_default);
    static bool answers(REFIID iid);
    bool handled() const { return handled_; }
    bool browser_key_enabled() const { return browser_key_enabled_; }

private:
    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT key_;
    INT lparam_;
    bool handled_ = false;
    bool browser_key_enabled_;
};

} // namespace stand_in
