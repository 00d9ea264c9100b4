#include "win32_environment_options.hpp"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace shell::win32 {

namespace {
LPWSTR cotask_copy(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy) memcpy(copy, text.c_str(), bytes);
    return copy;
}

HRESULT get_text(const std::wstring& text, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = cotask_copy(text);
    return *value ? S_OK : E_OUTOFMEMORY;
}

class environment_options final
    : public com_object<environment_options, ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions> {
public:
    explicit environment_options(std::wstring arguments) : arguments_(std::move(arguments)) {}


    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return get_text(arguments_, value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        arguments_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return get_text(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        language_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return get_text(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        target_version_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = single_sign_on_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
        single_sign_on_ = value;
        return S_OK;
    }

private:
    std::wstring arguments_;
    std::wstring language_;
    // As the SDK's own options default it: the runtime version this SDK was made for.
    std::wstring target_version_ = QUILLABRONT_WEBVIEW2_TARGET_VERSION;
    BOOL single_sign_on_ = FALSE;
};
} // namespace

com_ptr<ICoreWebView2EnvironmentOptions> make_environment_options(const feature::engine_options& options) {
    return com_ptr<ICoreWebView2EnvironmentOptions>::adopt(new environment_options(options.browser_arguments));
}

void add_browser_argument(feature::engine_options& options, std::wstring_view argument) {
    if (!options.browser_arguments.empty()) options.browser_arguments += L' ';
    options.browser_arguments += argument;
}

} // namespace shell::win32
