#pragma once
// What the public handles (app, window, webview) hold: the running application they
// belong to. Only the core sees it; a program sees the handles' own methods.

#include <memory>
#include <string>

#include "loop/runtime.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace shell {

class app::impl {
public:
    std::shared_ptr<runtime> running;
};

class window::impl {
public:
    std::weak_ptr<runtime> running;  // a window handle kept past the application's end answers that it ended
    std::string label;
};

class webview::impl {
public:
    std::shared_ptr<runtime> running;
    std::string label;
    std::string window_label;
};

inline app app_handle(std::shared_ptr<runtime> running) {
    return app(std::make_shared<app::impl>(app::impl{std::move(running)}));
}

inline window window_handle(std::weak_ptr<runtime> running, std::string label) {
    return window(std::make_shared<const window::impl>(window::impl{std::move(running), std::move(label)}));
}

inline webview webview_handle(std::shared_ptr<runtime> running, std::string label, std::string window_label) {
    return webview(std::make_shared<const webview::impl>(
        webview::impl{std::move(running), std::move(label), std::move(window_label)}));
}

} // namespace shell
