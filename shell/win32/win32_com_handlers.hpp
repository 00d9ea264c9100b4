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

using environment_created_callback =
    com_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                 IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using controller_created_callback =
    com_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                 IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using script_added_callback =
    com_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                 IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using script_executed_callback = com_callback<ICoreWebView2ExecuteScriptCompletedHandler,
                                              IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using content_loading_callback =
    com_callback<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*,
                 ICoreWebView2ContentLoadingEventArgs*>;

} // namespace shell::win32
