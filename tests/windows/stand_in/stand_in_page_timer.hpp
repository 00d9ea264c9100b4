#pragma once
// A page's chained timer (a setTimeout that sets the next one, as a game's keep-alive
// does) and how the engine wakes it while the web view is hidden.
//
// ICoreWebView2Controller::get_IsVisible: while hidden, "Chromium has code that throttles
// activities on the page". What that code does is Chromium's "Intensive throttling of
// Javascript timer wake ups" (chromestatus.com/feature/4718288976216064): a hidden page's
// timers run on 1-second aligned wake-ups; once the top window has been hidden for 5
// minutes, a timer task whose nesting level is 5 or more runs on a 1-minute aligned
// wake-up, unless a minute has passed since such a task last ran. The feature is on unless
// the browser was started without it. The pages that played sound in the last 30 s are
// exempt in Chromium; this page never plays any (the harder case). The 1-second alignment
// is Chromium's background timer throttling (peter.sh's list of Chromium switches:
// --disable-background-timer-throttling "Disable task throttling of timer tasks from
// background pages").
// QUILLABRONT_STANDIN_HIDDEN_THROTTLING_AFTER_MS shortens the 5 minutes for tests.

#include <windows.h>

#include <functional>

namespace stand_in {

class page_timer {
public:
    // `hidden_for_ms`: how long the web view has been hidden now, or nothing while visible.
    page_timer(unsigned every_ms, std::function<long long()> hidden_for_ms);
    ~page_timer();
    page_timer(const page_timer&) = delete;
    page_timer& operator=(const page_timer&) = delete;
    // Shown or hidden again: the waiting task's wake-up is worked out anew.
    void visibility_changed() { schedule(due_); }

private:
    static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD);
    void schedule(ULONGLONG due);
    void run();

    unsigned every_ms_;
    std::function<long long()> hidden_for_ms_;
    UINT_PTR timer_ = 0;
    ULONGLONG due_ = 0;
    unsigned nesting_ = 0;
    unsigned ticks_ = 0;
    ULONGLONG last_nested_run_ = 0;
};

} // namespace stand_in
