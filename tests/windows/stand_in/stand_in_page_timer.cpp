#include "stand_in_page_timer.hpp"

#include <cstdlib>
#include <map>

#include "stand_in_browser_features.hpp"
#include "stand_in_log.hpp"

namespace stand_in {

namespace {
// Thread timers carry no data; each finds its page timer by id.
std::map<UINT_PTR, page_timer*>& running() {
    static std::map<UINT_PTR, page_timer*> timers;
    return timers;
}

long long intensive_after_ms() {
    char value[32];
    const DWORD length = GetEnvironmentVariableA("QUILLABRONT_STANDIN_HIDDEN_THROTTLING_AFTER_MS", value, sizeof value);
    if (length > 0 && length < sizeof value) return std::strtoll(value, nullptr, 10);
    return 5 * 60 * 1000;
}

ULONGLONG aligned(ULONGLONG time, ULONGLONG step) { return (time + step - 1) / step * step; }
} // namespace

page_timer::page_timer(unsigned every_ms, std::function<long long()> hidden_for_ms)
    : every_ms_(every_ms), hidden_for_ms_(std::move(hidden_for_ms)) {
    log("page timer", {{"every_ms", every_ms}});
    schedule(GetTickCount64() + every_ms_);
}

page_timer::~page_timer() {
    if (timer_) {
        KillTimer(nullptr, timer_);
        running().erase(timer_);
    }
}

void page_timer::schedule(ULONGLONG due) {
    due_ = due;
    const ULONGLONG now = GetTickCount64();
    const long long hidden_ms = hidden_for_ms_();
    ULONGLONG wake = due;
    bool intensive = false;
    if (hidden_ms >= 0) {
        // The 1-second alignment is Chromium's background timer throttling, which the
        // browser switch --disable-background-timer-throttling turns off. Whether the switch
        // also ends intensive throttling is not documented; here it does not (the harder case).
        if (!browser_switch_given("disable-background-timer-throttling")) wake = aligned(due, 1000);
        // Counted at the time the task would run: hidden by then for the threshold or more.
        const long long hidden_then = hidden_ms + static_cast<long long>(due > now ? due - now : 0);
        intensive = browser_feature_enabled("IntensiveWakeUpThrottling") && hidden_then >= intensive_after_ms() &&
                    nesting_ >= 5 && due < last_nested_run_ + 60000;
        if (intensive) wake = aligned(due, 60000);
    }
    if (timer_) {
        KillTimer(nullptr, timer_);
        running().erase(timer_);
    }
    timer_ = SetTimer(nullptr, 0, static_cast<UINT>(wake > now ? wake - now : 0), fire);
    if (timer_) running()[timer_] = this;
    if (intensive) log("page timer throttled", {{"wake_in_ms", wake > now ? wake - now : 0}});
}

void CALLBACK page_timer::fire(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const auto found = running().find(id);
    if (found == running().end()) return;
    page_timer* self = found->second;
    running().erase(found);
    self->timer_ = 0;
    self->run();
}

void page_timer::run() {
    // Each run sets the next timeout from inside the last: the chain's nesting grows.
    ++ticks_;
    ++nesting_;
    const ULONGLONG now = GetTickCount64();
    if (nesting_ >= 5) last_nested_run_ = now;
    log("timer tick", {{"tick", ticks_}, {"hidden", hidden_for_ms_() >= 0}, {"at_ms", now}});
    schedule(now + every_ms_);
}

} // namespace stand_in
