#pragma once
// The small interface every platform backend implements. Public methods are the
// shell's entry points; they hold the shared rules and call the *_impl hooks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/context.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"
#include "loop/window_facts.hpp"

namespace shell {

// One call from a page, as the engine delivered it.
struct page_message {
    std::string webview_label;
    std::string origin;  // the sending document's origin as the engine reports it ("null" if opaque)
    std::string body;
    bool from_frame = false;  // sent by a frame rather than the web view's top document
};

// Delivers the answer for one page message back to that page. Called at most once.
using reply_sender = std::function<void(std::string answer_json)>;

// The core's end of one web view's page calls, which a backend hands to its bridge.
struct page_call_route {
    // Takes the answer to one call back to the document that sent it. It runs on the
    // event-loop thread, whichever thread answers; at most once.
    using answer_sender = std::function<void(const std::string& answer)>;
    // Hands the core a call from one of the web view's documents.
    std::function<void(std::string origin, std::string body, bool from_frame, answer_sender answer)> deliver;
    // The web view started a new top-level document.
    std::function<void()> document_started;
};

// What a backend needs to build a window beyond its description.
struct window_spec {
    window_description description;
    std::string identifier;                  // names the web view's data folder
    rgba_image icon;
    std::vector<std::string_view> global_api_scripts;  // injected first, in every frame; empty without the global API
    std::string client_version;              // for the support log's start line
};

// Callbacks from the backend into the shell, all on the event-loop thread.
class backend_callbacks {
public:
    virtual ~backend_callbacks() = default;
    // A page sent a call; answer it through `reply`, now or later.
    virtual void on_page_message(page_message message, reply_sender reply) = 0;
    // The web view of `webview_label` started a new top-level document.
    virtual void on_document_started(const std::string& webview_label) = 0;
};

// Threads: attach() and set_instance_name() come before run(), on the thread that will
// run the loop; run() is that thread's; post(), on_loop_thread() and run_script() are for
// any thread; every other method is for the event-loop thread only (the runtime crosses
// over with post()). The window methods answer "called off the event-loop thread" rather
// than touch the engine from elsewhere. The backend keeps the loop thread's id, once.
class backend {
public:
    virtual ~backend() = default;

    // Before run(). The shell's callbacks.
    void attach(backend_callbacks* callbacks) { callbacks_ = callbacks; }
    // Before run(). Names the application (its identifier) for the one-running-instance
    // rule (loop/instance_claim.hpp); empty switches the rule off.
    void set_instance_name(std::string name) { instance_name_ = std::move(name); }
    // Runs the event loop on this thread; calls on_started once inside it. Native callbacks
    // run under the loop's guard (loop/callback_guard.hpp). Returns the exit status passed
    // to quit(), or rethrows the first exception held from a callback.
    // When an instance of the same name already runs for this user and data folder, the
    // backend asks it to come forward and returns 0 without calling on_started.
    int run(const std::function<void()>& on_started);
    // Loop thread. Ends the loop with `status`.
    void quit(int status) { quit_impl(status); }
    // Any thread. Runs `task` on the event-loop thread. False if the loop is gone.
    bool post(std::function<void()> task) { return post_impl(std::move(task)); }
    // Any thread. Whether this is the event loop's thread; before run() every thread is,
    // since the one that calls run() will be.
    bool on_loop_thread() const;
    // Loop thread. Creates a window and its web view and shows it.
    result<void> create_window(const window_spec& request);
    // Loop thread, as are the window queries and changes below; each refuses a label
    // that names no window.
    result<bool> is_fullscreen(const std::string& label);
    result<void> set_fullscreen(const std::string& label, bool on);
    result<void> set_maximized(const std::string& label, bool on);
    // The window's geometry and state, in physical pixels with its scale factor.
    result<window_facts> facts(const std::string& label);
    // Loop thread.
    std::vector<monitor_facts> monitors() { return monitors_impl(); }
    // Any thread; the script runs on the loop thread (off it, this posts itself there).
    // Runs script in the top-level document of a web view (host-to-page events); a label
    // that names no web view is ignored.
    void run_script(const std::string& webview_label, const std::string& script);

protected:
    const std::string& instance_name() const { return instance_name_; }
    // Where the page calls of `webview_label` go, for the backend to hand to its bridge;
    // the only way from a backend to the shell's callbacks.
    page_call_route page_calls_of(const std::string& webview_label);

    // The *_impl hooks run on the event-loop thread, except post_impl (any thread). The
    // window hooks are called only for a label that has_window_impl knows.
    virtual int run_impl(const std::function<void()>& on_started) = 0;
    virtual void quit_impl(int status) = 0;
    virtual bool post_impl(std::function<void()> task) = 0;
    virtual result<void> create_window_impl(const window_spec& request) = 0;
    virtual result<bool> is_fullscreen_impl(const std::string& label) = 0;
    virtual result<void> set_fullscreen_impl(const std::string& label, bool on) = 0;
    virtual result<void> set_maximized_impl(const std::string& label, bool on) = 0;
    virtual result<window_facts> facts_impl(const std::string& label) = 0;
    virtual std::vector<monitor_facts> monitors_impl() = 0;
    virtual void run_script_impl(const std::string& webview_label, const std::string& script) = 0;
    // Whether a window of this label exists now.
    virtual bool has_window_impl(const std::string& label) = 0;

private:
    // Refuses a call off the loop thread, or for a label that names no window.
    result<void> check_window_call(const std::string& label);
    // The way back for a page call's answer, which may come on any thread: `send` runs on
    // the loop thread, at once there, otherwise posted.
    reply_sender reply_on_loop(page_call_route::answer_sender send);

    backend_callbacks* callbacks_ = nullptr;
    std::thread::id loop_thread_;
    std::string instance_name_;
};

// The refusals for a window label, worded once for the shell and every backend.
error window_already_exists(const std::string& label);
error no_window_labelled(const std::string& label);

// The platform's backend, defined by the backend's sources.
std::unique_ptr<backend> make_platform_backend();

} // namespace shell
