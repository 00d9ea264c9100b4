#pragma once
// GTK 4 + WebKitGTK 6.0 backend.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "loop/backend.hpp"
#include "features.hpp"
#include "gtk_single_instance.hpp"
#include "rendering_choice.hpp"

namespace shell::gtk {

struct gtk_window_entry {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* webview = nullptr;
    unsigned serial = 0;  // creation order; the first window is the main one
};

class gtk_backend final : public backend {
public:
    gtk_backend();
    ~gtk_backend() override;

    gtk_window_entry* find(const std::string& label);
    void window_destroyed(GtkWindow* window);

protected:
    int run_impl(const std::function<void()>& on_started) override;
    void quit_impl(int status) override;
    bool post_impl(std::function<void()> task) override;
    result<void> create_window_impl(const window_spec& request) override;
    result<bool> is_fullscreen_impl(const std::string& label) override;
    result<void> set_fullscreen_impl(const std::string& label, bool on) override;
    result<void> set_maximized_impl(const std::string& label, bool on) override;
    result<window_facts> facts_impl(const std::string& label) override;
    std::vector<monitor_facts> monitors_impl() override;
    void run_script_impl(const std::string& webview_label, const std::string& script) override;
    bool has_window_impl(const std::string& label) override { return find(label) != nullptr; }

private:
    result<void> ensure_web_context(const std::string& identifier);
    WebKitWebView* create_webview(const window_spec& request, const feature::engine_options& options);

    GMainLoop* loop_ = nullptr;
    std::atomic<bool> running_{false};
    int exit_status_ = 0;
    WebKitWebContext* web_context_ = nullptr;
    WebKitNetworkSession* network_session_ = nullptr;
    std::map<std::string, std::unique_ptr<gtk_window_entry>> windows_;
    unsigned windows_created_ = 0;
    std::unique_ptr<single_instance> instance_;
    rendering_choice rendering_;
};

} // namespace shell::gtk
