#include "shell/window.hpp"

#include "loop/handles.hpp"

namespace shell {

window::window(std::shared_ptr<const impl> state) : impl_(std::move(state)) {}

const std::string& window::label() const { return impl_->label; }

result<bool> window::is_fullscreen() const {
    auto rt = impl_->running.lock();
    if (!rt) return make_error(error_code::unavailable, "the application has ended");
    return rt->on_loop<bool>([rt, label = impl_->label] { return rt->platform().is_fullscreen(label); });
}

result<void> window::set_fullscreen(bool on) const {
    auto rt = impl_->running.lock();
    if (!rt) return make_error(error_code::unavailable, "the application has ended");
    return rt->on_loop<void>([rt, label = impl_->label, on] { return rt->platform().set_fullscreen(label, on); });
}

webview::webview(std::shared_ptr<const impl> state) : impl_(std::move(state)) {}

const std::string& webview::label() const { return impl_->label; }

window webview::get_window() const { return window_handle(impl_->running, impl_->window_label); }

} // namespace shell
