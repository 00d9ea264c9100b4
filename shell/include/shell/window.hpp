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
    // The shell's side of the handle, which only the shell makes.
    class impl;
    explicit window(std::shared_ptr<const impl> state);

    const std::string& label() const;
    // Whether the window is fullscreen now; fails when the loop cannot answer.
    result<bool> is_fullscreen() const;
    // Asks for fullscreen on or off; fails when the request cannot reach the loop.
    result<void> set_fullscreen(bool on) const;

private:
    std::shared_ptr<const impl> impl_;
};

// The web view a page call came from; its window is the one holding it.
class webview {
public:
    // The shell's side of the handle, which only the shell makes.
    class impl;
    explicit webview(std::shared_ptr<const impl> state);

    const std::string& label() const;
    window get_window() const;

private:
    std::shared_ptr<const impl> impl_;
};

} // namespace shell
