#include "win32_page_reload.hpp"

#include "win32_com_handlers.hpp"

namespace shell::win32 {

void reload_page(ICoreWebView2* webview, reload_kind kind) {
    if (!webview) return;
    if (kind == reload_kind::plain) {
        webview->Reload();
        return;
    }
    com_ptr<ICoreWebView2> kept(webview);
    auto answered = make_callback<devtools_method_callback>([kept](HRESULT code, LPCWSTR) {
        // The reference: "the returnObjectAsJson parameter of the handler will include
        // information about the error"; the reload is then the plain one.
        if (FAILED(code)) kept->Reload();
        return S_OK;
    });
    if (FAILED(webview->CallDevToolsProtocolMethod(L"Page.reload", LR"({"ignoreCache":true})", answered.get())))
        webview->Reload();
}

} // namespace shell::win32
