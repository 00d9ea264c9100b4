#pragma once
// Window descriptions and the handles the shell gives out for windows and web views.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"
#include "shell/url.hpp"

namespace shell {

class runtime;

struct logical_size {
    double width = 0;
    double height = 0;
};

enum class script_frames { top_level_only, all_frames };

// A script run at the start of every document, before the page's own scripts.
struct document_start_script {
    std::string_view source;
    script_frames frames = script_frames::top_level_only;
};

struct window_description {
    std::string label;
    url start_url;
    std::string title;
    logical_size inner_size{800, 600};
    std::optional<logical_size> min_inner_size;
    bool resizable = true;
    bool maximized = false;
    std::vector<document_start_script> scripts;
};

// A handle to a window in the shell's registry. Requests made on the event-loop thread
// run at once; from another thread they are posted to the loop and waited for.
class window {
public:
    window(std::shared_ptr<runtime> rt, std::string label);

    const std::string& label() const { return label_; }
    // Whether the window is fullscreen now; fails when the loop cannot answer.
    result<bool> is_fullscreen() const;
    // Asks for fullscreen on or off; fails when the request cannot reach the loop.
    result<void> set_fullscreen(bool on) const;

private:
    std::weak_ptr<runtime> runtime_;
    std::string label_;
};

// The web view a page call came from; its window is the one holding it.
class webview {
public:
    webview(std::shared_ptr<runtime> rt, std::string label, std::string window_label);

    const std::string& label() const { return label_; }
    window get_window() const;

private:
    std::shared_ptr<runtime> runtime_;
    std::string label_;
    std::string window_label_;
};

} // namespace shell
