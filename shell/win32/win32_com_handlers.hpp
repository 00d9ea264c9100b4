#pragma once
// COM callback objects for the WebView2 completion and event handler interfaces:
// each wraps a std::function and answers QueryInterface for IUnknown and its own
// interface. The IIDs come from WebView2.h, since MinGW cannot __uuidof these types.
// Every body runs under the loop's guard (loop/callback_guard.hpp), so an exception in
// any of them ends the program with 101 and one line instead of crossing into the engine.

#include <WebView2.h>

#include <atomic>
#include <functional>
#include <utility>

#include "loop/callback_guard.hpp"
#include "win32_com.hpp"

namespace shell::win32 {

template <typename Interface, const IID& interface_id, typename... Args>
class com_callback final : public com_object<com_callback<Interface, interface_id, Args...>, Interface, interface_id> {
public:
    using function = std::function<HRESULT(Args...)>;
    explicit com_callback(function body) : body_(std::move(body)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) noexcept override {
        HRESULT result = S_OK;
        run_guarded([&] { result = body_(args...); });
        return result;
    }

private:
    function body_;
};

template <typename Callback>
com_ptr<Callback> make_callback(typename Callback::function body) {
    return com_ptr<Callback>::adopt(new Callback(std::move(body)));
}

// Every callback handed to the engine, one alias per handler interface, so a feature
// file names the callback and never spells the interface out again.
// Completion handlers: the call's outcome, then what it made.
using environment_created_callback =
    com_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                 IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                 HRESULT, ICoreWebView2Environment*>;
using controller_created_callback =
    com_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                 IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                 HRESULT, ICoreWebView2Controller*>;
using script_added_callback =
    com_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                 IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                 HRESULT, LPCWSTR>;
using devtools_method_callback =
    com_callback<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler,
                 IID_ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT, LPCWSTR>;
using script_executed_callback =
    com_callback<ICoreWebView2ExecuteScriptCompletedHandler, IID_ICoreWebView2ExecuteScriptCompletedHandler,
                 HRESULT, LPCWSTR>;
using permission_state_set_callback =
    com_callback<ICoreWebView2SetPermissionStateCompletedHandler, IID_ICoreWebView2SetPermissionStateCompletedHandler,
                 HRESULT>;

// The controller's events: the controller, then the event's arguments.
using accelerator_key_callback =
    com_callback<ICoreWebView2AcceleratorKeyPressedEventHandler, IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                 ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using zoom_changed_callback =
    com_callback<ICoreWebView2ZoomFactorChangedEventHandler, IID_ICoreWebView2ZoomFactorChangedEventHandler,
                 ICoreWebView2Controller*, IUnknown*>;

// The web view's events: the web view, then the event's arguments.
using content_loading_callback =
    com_callback<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
                 ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using context_menu_requested_callback =
    com_callback<ICoreWebView2ContextMenuRequestedEventHandler, IID_ICoreWebView2ContextMenuRequestedEventHandler,
                 ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs*>;
using download_starting_callback =
    com_callback<ICoreWebView2DownloadStartingEventHandler, IID_ICoreWebView2DownloadStartingEventHandler,
                 ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>;
using external_scheme_callback =
    com_callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                 IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                 ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs*>;
using frame_created_callback =
    com_callback<ICoreWebView2FrameCreatedEventHandler, IID_ICoreWebView2FrameCreatedEventHandler,
                 ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs*>;
using fullscreen_element_changed_callback =
    com_callback<ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                 IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                 ICoreWebView2*, IUnknown*>;
using navigation_completed_callback =
    com_callback<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler,
                 ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using navigation_starting_callback =
    com_callback<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
                 ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using new_window_requested_callback =
    com_callback<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
                 ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using permission_callback =
    com_callback<ICoreWebView2PermissionRequestedEventHandler, IID_ICoreWebView2PermissionRequestedEventHandler,
                 ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*>;
using browser_exited_callback =
    com_callback<ICoreWebView2BrowserProcessExitedEventHandler, IID_ICoreWebView2BrowserProcessExitedEventHandler,
                 ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*>;
using process_failed_callback =
    com_callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                 ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using web_message_callback =
    com_callback<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler,
                 ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;

// A frame's events: the frame, then the event's arguments.
using child_frame_created_callback =
    com_callback<ICoreWebView2FrameChildFrameCreatedEventHandler, IID_ICoreWebView2FrameChildFrameCreatedEventHandler,
                 ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs*>;
using frame_content_loading_callback =
    com_callback<ICoreWebView2FrameContentLoadingEventHandler, IID_ICoreWebView2FrameContentLoadingEventHandler,
                 ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*>;
using frame_destroyed_callback =
    com_callback<ICoreWebView2FrameDestroyedEventHandler, IID_ICoreWebView2FrameDestroyedEventHandler,
                 ICoreWebView2Frame*, IUnknown*>;
using frame_permission_callback =
    com_callback<ICoreWebView2FramePermissionRequestedEventHandler,
                 IID_ICoreWebView2FramePermissionRequestedEventHandler,
                 ICoreWebView2Frame*, ICoreWebView2PermissionRequestedEventArgs2*>;
using frame_web_message_callback =
    com_callback<ICoreWebView2FrameWebMessageReceivedEventHandler, IID_ICoreWebView2FrameWebMessageReceivedEventHandler,
                 ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs*>;

// A download's events: the download, then nothing.
using state_changed_callback =
    com_callback<ICoreWebView2StateChangedEventHandler, IID_ICoreWebView2StateChangedEventHandler,
                 ICoreWebView2DownloadOperation*, IUnknown*>;

} // namespace shell::win32
