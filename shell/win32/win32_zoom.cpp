#include "win32_zoom.hpp"

#include <map>

#include "win32_com_handlers.hpp"

namespace shell::win32 {

namespace {
// The zoom of each window, which outlives its web views.
std::map<std::string, double>& kept_zoom() {
    static std::map<std::string, double> zoom;
    return zoom;
}

bool is_zoom_reset(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return false;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) return false;
    return (key == '0' || key == VK_NUMPAD0) && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2Controller* controller = on.controller;
    const std::string& label = on.label;
    if (const auto kept = kept_zoom().find(label); kept != kept_zoom().end() && kept->second != 1.0)
        controller->put_ZoomFactor(kept->second);

    auto on_changed = make_callback<zoom_changed_callback>([label](ICoreWebView2Controller* sender, IUnknown*) {
        double factor = 1.0;
        if (FAILED(sender->get_ZoomFactor(&factor)) || factor <= 0) return S_OK;
        // Set again by the host, the player's zoom becomes the one every navigation keeps.
        kept_zoom()[label] = factor;
        sender->put_ZoomFactor(factor);
        return S_OK;
    });
    EventRegistrationToken token{};
    controller->add_ZoomFactorChanged(on_changed.get(), &token);

    auto on_key = make_callback<accelerator_key_callback>(
        [label](ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            if (!is_zoom_reset(args)) return S_OK;
            kept_zoom()[label] = 1.0;
            sender->put_ZoomFactor(1.0);
            args->put_Handled(TRUE);
            return S_OK;
        });
    controller->add_AcceleratorKeyPressed(on_key.get(), &token);
}
} // namespace

} // namespace shell::win32

void shell::feature::keep_zoom_across_reloads(const setup& on) { win32::install(on); }
