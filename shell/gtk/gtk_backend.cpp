#include "gtk_backend.hpp"
#include "gtk_features.hpp"
#include "gtk_fullscreen.hpp"
#include "loop/callback_guard.hpp"
#include "gtk_rendering.hpp"

#include "shell/app.hpp"
#include "shell/fatal.hpp"

namespace shell {

std::unique_ptr<backend> make_platform_backend() { return std::make_unique<gtk::gtk_backend>(); }

} // namespace shell

namespace shell::gtk {

gtk_backend::gtk_backend() = default;

gtk_backend::~gtk_backend() {
    instance_.reset();
    for (auto& [label, entry] : windows_)
        if (entry->window) g_signal_handlers_disconnect_by_data(entry->window, this);
    if (network_session_) g_object_unref(network_session_);
    if (web_context_) g_object_unref(web_context_);
    if (loop_) g_main_loop_unref(loop_);
}

int gtk_backend::run_impl(const std::function<void()>& on_started) {
    // The window class on X11 comes from the program name: the identifier, so that the
    // installed desktop entry (StartupWMClass) matches the window.
    if (!instance_name().empty()) g_set_prgname(instance_name().c_str());
    feature::process_options process;
    feature::install_process_features<feature::engines::gtk>(process);
    rendering_ = process.rendering;
    if (!gtk_init_check()) throw fatal_error("error while running application: cannot open the display");
    // Before any window or web context: a second start on the same data folder hands over
    // to the running instance and ends without touching the data.
    // Another start asked: the first window that is still open comes to the front.
    instance_ = std::make_unique<single_instance>([this] {
        gtk_window_entry* first = nullptr;
        for (auto& [label, entry] : windows_)
            if (!first || entry->serial < first->serial) first = entry.get();
        if (first) gtk_window_present(first->window);
    });
    if (instance_->claim(instance_name()) == instance_outcome::handed_over) return 0;
    loop_ = g_main_loop_new(nullptr, FALSE);
    running_ = true;
    post(on_started);
    g_main_loop_run(loop_);
    running_ = false;
    return exit_status_;
}

void gtk_backend::quit_impl(int status) {
    exit_status_ = status;
    if (loop_) g_main_loop_quit(loop_);
}

bool gtk_backend::post_impl(std::function<void()> task) {
    if (!running_) return false;
    // Tasks still queued when the loop ends are destroyed unrun, which ends their waiters.
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            run_guarded(*static_cast<std::function<void()>*>(data));
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
}

gtk_window_entry* gtk_backend::find(const std::string& label) {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

void gtk_backend::window_destroyed(GtkWindow* window) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->second->window == window) {
            windows_.erase(it);
            break;
        }
    }
    // Closing the last window ends the application normally.
    if (windows_.empty()) quit_impl(0);
}

result<bool> gtk_backend::is_fullscreen_impl(const std::string& label) { return is_window_fullscreen(find(label)->window); }

result<void> gtk_backend::set_fullscreen_impl(const std::string& label, bool on) {
    set_window_fullscreen(find(label)->window, on);
    return {};
}

result<void> gtk_backend::set_maximized_impl(const std::string& label, bool on) {
    auto* entry = find(label);
    if (on)
        gtk_window_maximize(entry->window);
    else
        gtk_window_unmaximize(entry->window);
    return {};
}

void gtk_backend::run_script_impl(const std::string& webview_label, const std::string& script) {
    auto* entry = find(webview_label);
    if (!entry) return;
    webkit_web_view_evaluate_javascript(entry->webview, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

} // namespace shell::gtk
