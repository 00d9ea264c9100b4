#include "win32_zoom.hpp"

#include <memory>

#include "page_policy/zoom_steps.hpp"
#include "win32_com_handlers.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
// The zoom of a window, which outlives its web views.
struct kept_zoom {
    double factor = 1.0;
};

std::shared_ptr<kept_zoom> zoom_of(HWND window) {
    auto kept = window_state<kept_zoom>::of(window);
    if (kept) return kept;
    kept = std::make_shared<kept_zoom>();
    // A window that cannot keep it still zooms, for its current web view only.
    window_state<kept_zoom>::keep(window, kept);
    return kept;
}

void set_zoom(HWND window, ICoreWebView2Controller* controller, double factor) {
    zoom_of(window)->factor = factor;
    controller->put_ZoomFactor(factor);
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    HWND window = on.window;
    ICoreWebView2Controller* controller = on.controller;
    if (const auto kept = window_state<kept_zoom>::of(window); kept && kept->factor != 1.0)
        controller->put_ZoomFactor(kept->factor);

    auto on_changed = make_callback<zoom_changed_callback>([window](ICoreWebView2Controller* sender, IUnknown*) {
        double factor = 1.0;
        if (FAILED(sender->get_ZoomFactor(&factor)) || factor <= 0) return S_OK;
        // Set again by the host, the player's zoom becomes the one every navigation keeps.
        set_zoom(window, sender, factor);
        return S_OK;
    });
    EventRegistrationToken token{};
    controller->add_ZoomFactorChanged(on_changed.get(), &token);
}
} // namespace

void zoom_by_key(HWND window, ICoreWebView2Controller* controller, int direction) {
    double current = 1.0;
    if (direction != 0 && (FAILED(controller->get_ZoomFactor(&current)) || current <= 0)) return;
    set_zoom(window, controller, direction == 0 ? 1.0 : next_zoom_level(current, direction));
}

} // namespace shell::win32

void shell::feature::keep_zoom_across_reloads(const setup& on) { win32::install(on); }
