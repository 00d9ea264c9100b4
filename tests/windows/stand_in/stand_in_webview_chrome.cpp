// The browser's own surfaces over the page, each behind a setting whose default is on
// (ICoreWebView2Settings, Settings4, Settings5, Settings6), and the page's visibility.

#include "stand_in_log.hpp"
#include "stand_in_webview.hpp"

namespace stand_in {

void webview::hover_link(const std::string& uri) {
    // ICoreWebView2Settings::get_IsStatusBarEnabled: the status bar "shows things such as
    // the URI of a link when the user hovers over it"; default TRUE.
    const bool shown = settings_->is_on(setting::status_bar);
    log("status bar", {{"uri", uri}, {"shown", shown}});
}

void webview::focus_field(const std::string& name) {
    // ICoreWebView2Settings4::get_IsGeneralAutofillEnabled: when TRUE "suggestions appear";
    // when FALSE "no suggestions appear, and no new information is saved". It "will take
    // effect immediately after setting"; default TRUE.
    const bool suggested = settings_->is_on(setting::general_autofill);
    log("autofill suggestions", {{"field", name}, {"shown", suggested}});
    page_input("focus", name);
}

void webview::pinch(double scale) {
    // ICoreWebView2Settings5::put_IsPinchZoomEnabled: a pinch changes the page scale (not
    // the zoom factor, so Ctrl+0 leaves it); when FALSE "the end user cannot pinch zoom
    // after the next navigation"; default TRUE.
    if (pinch_on_document_) page_scale_ *= scale;
    log("page scale", {{"scale", page_scale_}, {"pinch_enabled", pinch_on_document_}});
}

void webview::swipe(int delta) {
    // ICoreWebView2Settings6::put_IsSwipeNavigationEnabled: swiping left and right
    // navigates back and forward; FALSE stops it "after the next navigation"; default TRUE.
    log("swipe", {{"delta", delta}, {"swipe_enabled", swipe_on_document_}});
    if (swipe_on_document_) history_step(delta);
}

void webview::set_visible(bool visible) {
    if (visible == !hidden_) return;
    hidden_ = !visible;
    hidden_since_ = hidden_ ? GetTickCount64() : 0;
    log("page visibility", {{"hidden", hidden_}, {"at_ms", GetTickCount64()}});
    if (timer_) timer_->visibility_changed();
}

void webview::start_timer(unsigned every_ms) {
    timer_.reset();
    timer_ = std::make_unique<page_timer>(every_ms, [this] {
        return hidden_ ? static_cast<long long>(GetTickCount64() - hidden_since_) : -1LL;
    });
}

} // namespace stand_in
