#pragma once
// The running application inside the shell: context, backend, window registry,
// permission authority, command routing.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "loop/backend.hpp"
#include "builtins/builtin_commands.hpp"
#include "bridge/event_hub.hpp"
#include "permissions/permission_check.hpp"
#include "shell/app.hpp"
#include "shell/command.hpp"
#include "shell/context.hpp"

namespace shell {

// The shell's own origin, under which it would serve compiled-in pages.
inline constexpr std::string_view own_origin = "shell://localhost";

class runtime : public backend_callbacks, public std::enable_shared_from_this<runtime> {
public:
    runtime(context ctx, std::unique_ptr<backend> platform, command_handler handler);

    const context& ctx() const { return context_; }
    backend& platform() { return *backend_; }

    // Runs the loop; calls `setup` once at its start. See app_builder::run.
    result<int> run(const setup_routine& setup);

    result<void> create_window(const window_description& description);
    bool has_window(std::string_view label) const;
    // The registered windows, window label -> its web view's label (a copy).
    std::map<std::string, std::string, std::less<>> registered_windows() const {
        std::lock_guard lock(windows_mutex_);
        return windows_;
    }
    // The pages' event listeners, for the event module.
    event_hub& event_listeners() { return event_listeners_; }

    // Runs `request` on the event loop: at once on the loop thread, otherwise posted
    // and waited for. Fails when the loop is gone or drops the request.
    template <typename T>
    result<T> on_loop(std::function<result<T>()> request);

    // backend_callbacks
    void on_page_message(page_message message, reply_sender reply) override;
    void on_document_started(const std::string& webview_label) override;

private:
    void dispatch(const page_message& message, std::uint64_t id, std::string command, nlohmann::json args,
                  const reply_sender& reply);

    context context_;
    std::unique_ptr<backend> backend_;
    command_handler handler_;
    permission_authority permissions_;
    builtin_commands builtins_;
    event_hub event_listeners_;
    mutable std::mutex windows_mutex_;
    std::map<std::string, std::string, std::less<>> windows_;  // label -> web view label
};

} // namespace shell

#include "loop/runtime_on_loop.hpp"
