#include "stand_in_keys.hpp"

namespace stand_in {

std::string key_name(const key_press& press) {
    std::string name = press.win ? "Win+" : "";
    if (press.ctrl) name += "Ctrl+";
    if (press.alt) name += "Alt+";
    if (press.shift) name += "Shift+";
    switch (press.key) {
        case VK_RETURN: return name + "Enter";
        case VK_LEFT: return name + "Left";
        case VK_RIGHT: return name + "Right";
        case VK_BACK: return name + "Backspace";
        case VK_ESCAPE: return name + "Escape";
        case VK_OEM_PLUS: case VK_ADD: return name + "Plus";
        case VK_OEM_MINUS: case VK_SUBTRACT: return name + "Minus";
        case VK_BROWSER_BACK: return name + "BrowserBack";
        case VK_BROWSER_FORWARD: return name + "BrowserForward";
        default: break;
    }
    if (press.key >= VK_F1 && press.key <= VK_F24) return name + "F" + std::to_string(press.key - VK_F1 + 1);
    if ((press.key >= 'A' && press.key <= 'Z') || (press.key >= '0' && press.key <= '9'))
        return name + static_cast<char>(press.key);
    return name + "VK" + std::to_string(press.key);
}

bool is_accelerator(const key_press& press) {
    if (press.key == VK_SHIFT || press.key == VK_CONTROL || press.key == VK_MENU || press.key == VK_LWIN ||
        press.key == VK_RWIN)
        return false;
    if (press.key == VK_ESCAPE || press.ctrl || press.alt) return true;
    return MapVirtualKeyW(press.key, MAPVK_VK_TO_CHAR) == 0;
}

browser_feature feature_of(const key_press& press) {
    const UINT k = press.key;
    // ICoreWebView2AcceleratorKeyPressedEventArgs2::put_IsBrowserAcceleratorKeyEnabled
    // names Ctrl+F and F3 (find), Ctrl+P (print), Ctrl+R and F5 (reload), Ctrl+plus and
    // Ctrl+minus (zoom), Ctrl+Shift+C and F12 (DevTools) and the keyboard's Back and
    // Forward keys, "including but not limited to". The rest are the browser's own
    // (Chromium's): Alt+Left/Right, Ctrl+0, Ctrl+S, Ctrl+U, Ctrl+Shift+I/J, F7.
    if (k == VK_F5 || (press.ctrl && k == 'R')) return browser_feature::reload;
    if (k == VK_F3 || (press.ctrl && k == 'F')) return browser_feature::find;
    if (press.ctrl && k == 'P') return browser_feature::print;
    if (press.ctrl && (k == VK_OEM_PLUS || k == VK_ADD)) return browser_feature::zoom_in;
    if (press.ctrl && (k == VK_OEM_MINUS || k == VK_SUBTRACT)) return browser_feature::zoom_out;
    if (press.ctrl && (k == '0' || k == VK_NUMPAD0)) return browser_feature::zoom_reset;
    if (k == VK_BROWSER_BACK || (press.alt && k == VK_LEFT)) return browser_feature::back;
    if (k == VK_BROWSER_FORWARD || (press.alt && k == VK_RIGHT)) return browser_feature::forward;
    if (press.ctrl && k == 'S') return browser_feature::save;
    if (press.ctrl && k == 'U') return browser_feature::view_source;
    if (k == VK_F12 || (press.ctrl && press.shift && (k == 'I' || k == 'J' || k == 'C')))
        return browser_feature::dev_tools;
    if (k == VK_F7) return browser_feature::caret_browsing;
    return browser_feature::none;
}

const char* feature_name(browser_feature feature) {
    switch (feature) {
        case browser_feature::reload: return "reload";
        case browser_feature::find: return "find bar";
        case browser_feature::print: return "print preview";
        case browser_feature::zoom_in: return "zoom in";
        case browser_feature::zoom_out: return "zoom out";
        case browser_feature::zoom_reset: return "zoom reset";
        case browser_feature::back: return "back";
        case browser_feature::forward: return "forward";
        case browser_feature::save: return "save page";
        case browser_feature::view_source: return "view source";
        case browser_feature::dev_tools: return "developer tools";
        case browser_feature::caret_browsing: return "caret browsing";
        case browser_feature::none: break;
    }
    return "none";
}

} // namespace stand_in
