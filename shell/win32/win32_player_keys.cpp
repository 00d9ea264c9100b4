#include "win32_player_keys.hpp"

#include "win32_com_handlers.hpp"

namespace shell::win32 {

namespace {
bool held(int key) { return GetKeyState(key) < 0; }

// The browser keys the player keeps.
bool kept_for_the_browser(UINT key) {
    if (key == VK_F5) return true;
    if (!held(VK_CONTROL) || held(VK_MENU)) return false;
    return key == 'R' || key == VK_OEM_PLUS || key == VK_ADD || key == VK_OEM_MINUS || key == VK_SUBTRACT ||
           key == '0' || key == VK_NUMPAD0;
}

// The browser's features on keys, for runtimes that cannot turn off one key alone. Only
// these are marked handled there, which the page then loses; the editing keys (Ctrl+C,
// Ctrl+X, Ctrl+V, Ctrl+A, Ctrl+Z, Ctrl+Y) are the page's and are never among them.
bool browser_feature_key(UINT key) {
    const bool ctrl = held(VK_CONTROL);
    const bool alt = held(VK_MENU);
    const bool shift = held(VK_SHIFT);
    if (key == VK_F3 || key == VK_F7 || key == VK_F12 || key == VK_BROWSER_BACK || key == VK_BROWSER_FORWARD ||
        key == VK_BROWSER_SEARCH || key == VK_BROWSER_REFRESH)
        return true;
    if (alt && (key == VK_LEFT || key == VK_RIGHT || key == VK_HOME)) return true;
    if (!ctrl || alt) return false;
    // Developer tools: Ctrl+Shift+I, J and C (Ctrl+C alone is copy).
    if (shift) return key == 'I' || key == 'J' || key == 'C';
    return key == 'F' || key == 'G' || key == 'P' || key == 'S' || key == 'U' || key == 'H';
}

// Escape ends the page's own fullscreen through the browser's key handling: left to the
// browser while the page holds a fullscreen element, the page's otherwise.
bool leaves_page_fullscreen(ICoreWebView2Controller* controller, UINT key) {
    if (key != VK_ESCAPE) return false;
    com_ptr<ICoreWebView2> webview;
    BOOL page_fullscreen = FALSE;
    return SUCCEEDED(controller->get_CoreWebView2(webview.put())) && webview &&
           SUCCEEDED(webview->get_ContainsFullScreenElement(&page_fullscreen)) && page_fullscreen;
}
} // namespace

void let_only_reload_and_zoom_keys_reach_the_browser(ICoreWebView2Controller* controller) {
    auto on_key = make_callback<accelerator_key_callback>(
        [](ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            COREWEBVIEW2_KEY_EVENT_KIND kind{};
            UINT key = 0;
            if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
            if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
                return S_OK;
            if (kept_for_the_browser(key) || leaves_page_fullscreen(sender, key)) return S_OK;
            // Off for this key only: the browser skips it, and the page still gets it
            // (ICoreWebView2AcceleratorKeyPressedEventArgs2, from 1.0.2210.55).
            const auto one_key = com_ptr<ICoreWebView2AcceleratorKeyPressedEventArgs>(args)
                                     .query<ICoreWebView2AcceleratorKeyPressedEventArgs2>(
                                         IID_ICoreWebView2AcceleratorKeyPressedEventArgs2);
            if (one_key)
                one_key->put_IsBrowserAcceleratorKeyEnabled(FALSE);
            else if (browser_feature_key(key))
                // Older runtimes: Handled keeps the feature away, and the page loses that key.
                args->put_Handled(TRUE);
            return S_OK;
        });
    EventRegistrationToken token{};
    controller->add_AcceleratorKeyPressed(on_key.get(), &token);
}

} // namespace shell::win32
