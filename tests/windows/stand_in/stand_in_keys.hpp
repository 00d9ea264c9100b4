#pragma once
// The keys the browser inside WebView2 keeps for itself.

#include <windows.h>

#include <string>

namespace stand_in {

enum class browser_feature { none, reload, find, print, zoom_in, zoom_out, zoom_reset, back, forward, save,
                             view_source, dev_tools, caret_browsing };

struct key_press {
    UINT key = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool win = false;  // the Windows key
};

// "Ctrl+Shift+I", for the log ("Win+" first when the Windows key is held).
std::string key_name(const key_press& press);
// ICoreWebView2Controller::add_AcceleratorKeyPressed: a key is an accelerator when Ctrl or
// Alt is held or it does not map to a character; Escape always is, Shift never.
bool is_accelerator(const key_press& press);
// The browser feature the key reaches when browser accelerator keys are on.
browser_feature feature_of(const key_press& press);
const char* feature_name(browser_feature feature);

} // namespace stand_in
