#include "win32_player_keys.hpp"

#include "page_policy/player_keys.hpp"
#include "win32_com_handlers.hpp"
#include "win32_crash_recovery.hpp"
#include "win32_zoom.hpp"

namespace shell::win32 {

namespace {
bool held(int key) { return GetKeyState(key) < 0; }

// The virtual key in the key table's words.
player_key key_of(UINT key) {
    switch (key) {
        case VK_F5: return player_key::f5;
        case 'R': return player_key::r;
        case VK_OEM_PLUS:
        case VK_ADD: return player_key::plus;
        case VK_OEM_MINUS:
        case VK_SUBTRACT: return player_key::minus;
        case '0':
        case VK_NUMPAD0: return player_key::zero;
        case VK_ESCAPE: return player_key::escape;
        default: return player_key::other;
    }
}

// A system key is one pressed with Alt (COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN).
held_modifiers held_now(bool system_key) {
    return {.ctrl = held(VK_CONTROL),
            .shift = held(VK_SHIFT),
            .alt = system_key || held(VK_MENU),
            .super = held(VK_LWIN) || held(VK_RWIN)};
}

bool page_fullscreen(ICoreWebView2* webview) {
    BOOL fullscreen = FALSE;
    return webview && SUCCEEDED(webview->get_ContainsFullScreenElement(&fullscreen)) && fullscreen;
}

// The browser's features on keys, for runtimes that cannot turn off one key alone (F5
// with Alt or the Windows key is the browser's reload too). Only these and the client's
// own keys are marked handled there, which the page then loses; the editing keys (Ctrl+C,
// Ctrl+X, Ctrl+V, Ctrl+A, Ctrl+Z, Ctrl+Y) are the page's and are never among them.
bool browser_feature_key(UINT key, const held_modifiers& mods) {
    if (key == VK_F3 || key == VK_F5 || key == VK_F7 || key == VK_F12 || key == VK_BROWSER_BACK ||
        key == VK_BROWSER_FORWARD || key == VK_BROWSER_SEARCH || key == VK_BROWSER_REFRESH)
        return true;
    if (mods.alt && (key == VK_LEFT || key == VK_RIGHT || key == VK_HOME)) return true;
    if (!mods.ctrl || mods.alt) return false;
    // Developer tools: Ctrl+Shift+I, J and C (Ctrl+C alone is copy).
    if (mods.shift) return key == 'I' || key == 'J' || key == 'C';
    return key == 'F' || key == 'G' || key == 'P' || key == 'S' || key == 'U' || key == 'H';
}

// Keeps the key from the browser's own handling: the page still gets it where the runtime
// can turn off one key alone.
void keep_from_the_browser(ICoreWebView2AcceleratorKeyPressedEventArgs* args, UINT key, const held_modifiers& mods,
                           key_action action) {
    const auto one_key = com_ptr<ICoreWebView2AcceleratorKeyPressedEventArgs>(args)
                             .query<ICoreWebView2AcceleratorKeyPressedEventArgs2>(
                                 IID_ICoreWebView2AcceleratorKeyPressedEventArgs2);
    if (one_key)
        one_key->put_IsBrowserAcceleratorKeyEnabled(FALSE);
    else if (action != key_action::page || browser_feature_key(key, mods))
        args->put_Handled(TRUE);
}

void carry_out(HWND window, ICoreWebView2Controller* controller, ICoreWebView2* webview, key_action action) {
    switch (action) {
        case key_action::reload: reload_for_the_player(window, webview, reload_kind::plain); return;
        case key_action::reload_without_cache: reload_for_the_player(window, webview, reload_kind::without_cache); return;
        case key_action::zoom_in: zoom_by_key(window, controller, +1); return;
        case key_action::zoom_out: zoom_by_key(window, controller, -1); return;
        case key_action::zoom_reset: zoom_by_key(window, controller, 0); return;
        case key_action::leave_page_fullscreen:
        case key_action::page: return;
    }
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    HWND window = on.window;
    ICoreWebView2Controller* controller = on.controller;
    auto on_key = make_callback<accelerator_key_callback>(
        [window](ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            COREWEBVIEW2_KEY_EVENT_KIND kind{};
            UINT key = 0;
            if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
            if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
                return S_OK;
            com_ptr<ICoreWebView2> webview;
            sender->get_CoreWebView2(webview.put());
            const auto mods = held_now(kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN);
            const auto action = decide_key(
                {.key = key_of(key), .held = mods, .page_fullscreen = key == VK_ESCAPE && page_fullscreen(webview.get())});
            if (action == key_action::leave_page_fullscreen) return S_OK;
            keep_from_the_browser(args, key, mods, action);
            carry_out(window, sender, webview.get(), action);
            return S_OK;
        });
    EventRegistrationToken token{};
    controller->add_AcceleratorKeyPressed(on_key.get(), &token);
}
} // namespace

key_action key_action_now(UINT virtual_key) {
    return decide_key({.key = key_of(virtual_key), .held = held_now(false), .page_fullscreen = false});
}

} // namespace shell::win32

void shell::feature::handle_player_keys(const setup& on) { win32::install(on); }
