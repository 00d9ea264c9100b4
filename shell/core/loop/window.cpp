#include "shell/window.hpp"

#include "loop/runtime.hpp"

namespace shell {

window::window(std::shared_ptr<runtime> rt, std::string label) : runtime_(rt), label_(std::move(label)) {}

result<bool> window::is_fullscreen() const {
    auto rt = runtime_.lock();
    if (!rt) return make_error(error_code::unavailable, "the application has ended");
    return rt->on_loop<bool>([rt, label = label_] { return rt->platform().is_fullscreen(label); });
}

result<void> window::set_fullscreen(bool on) const {
    auto rt = runtime_.lock();
    if (!rt) return make_error(error_code::unavailable, "the application has ended");
    return rt->on_loop<void>([rt, label = label_, on] { return rt->platform().set_fullscreen(label, on); });
}

webview::webview(std::shared_ptr<runtime> rt, std::string label, std::string window_label)
    : runtime_(std::move(rt)), label_(std::move(label)), window_label_(std::move(window_label)) {}

window webview::get_window() const { return window(runtime_, window_label_); }

} // namespace shell
