#include "win32_browser_chrome.hpp"

#include "win32_com.hpp"

namespace shell::win32 {

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    com_ptr<ICoreWebView2Settings> settings;
    if (FAILED(webview->get_Settings(settings.put())) || !settings) return;
    settings->put_IsStatusBarEnabled(FALSE);
    if (const auto autofill = settings.query<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4))
        autofill->put_IsGeneralAutofillEnabled(FALSE);
    if (const auto pinch = settings.query<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5))
        pinch->put_IsPinchZoomEnabled(FALSE);
    if (const auto swipe = settings.query<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6))
        swipe->put_IsSwipeNavigationEnabled(FALSE);
}
} // namespace

} // namespace shell::win32

void shell::feature::turn_browser_chrome_off(const setup& on) { win32::install(on); }
