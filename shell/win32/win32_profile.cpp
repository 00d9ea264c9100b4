// The WebView2 environment, shared by every web view of the process, with its
// persistent profile in the user's local application data folder.

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "profile/profile_folder.hpp"
#include "win32_backend.hpp"
#include "win32_profile.hpp"
#include "win32_com_handlers.hpp"
#include "win32_environment_options.hpp"
#include "win32_missing_runtime.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
struct environment_wait {
    bool done = false;
    HRESULT code = E_PENDING;
    com_ptr<ICoreWebView2Environment> environment;
};
} // namespace

result<std::wstring> data_folder(const std::string& identifier) {
    if (auto named = check_identifier_names_a_folder(identifier); !named) return std::move(named).error_value();
    wchar_t* base = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &base);
    if (FAILED(found)) {
        CoTaskMemFree(base);
        return hresult_error("finding the local application data folder", found);
    }
    std::wstring folder(base);
    CoTaskMemFree(base);
    return folder + L"\\" + widen(identifier);
}

result<void> win32_backend::ensure_environment(const std::string& identifier) {
    if (environment_) return {};
    auto folder = data_folder(identifier);
    if (!folder) return std::move(folder).error_value();
    if (!webview2_runtime_available()) {
        show_missing_runtime_dialog();
        return make_error(error_code::unavailable, std::string(missing_runtime_error));
    }

    // The engine would fail on an unusable folder with no word of which one or why. The
    // folder keeps the access LocalAppData passes on: the player's own (and the system's).
    if (auto ready = prepare_profile_folder(*folder, "data folder", folder_access::inherited); !ready)
        return std::move(ready).error_value();

    // Shared with the callback, which may come after this function has given up.
    auto wait = std::make_shared<environment_wait>();
    auto handler = make_callback<environment_created_callback>([wait](HRESULT code, ICoreWebView2Environment* created) {
        wait->code = code;
        wait->environment = com_ptr<ICoreWebView2Environment>(created);
        wait->done = true;
        return S_OK;
    });
    const auto options = make_environment_options();
    const HRESULT started =
        CreateCoreWebView2EnvironmentWithOptions(nullptr, folder->c_str(), options.get(), handler.get());
    if (FAILED(started)) return hresult_error("creating the WebView2 environment", started);
    if (auto pumped = pump_until([wait] { return wait->done; }, "the WebView2 environment was being created"); !pumped)
        return pumped;
    if (FAILED(wait->code) || !wait->environment)
        return hresult_error("creating the WebView2 environment", FAILED(wait->code) ? wait->code : E_POINTER);
    environment_ = std::move(wait->environment);
    return {};
}

} // namespace shell::win32
