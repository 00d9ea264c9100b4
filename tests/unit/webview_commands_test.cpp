// The webview module through the bridge: the web views listed, the calling one placed in
// its window's client area, and a page kept to its own web view.

#include <gtest/gtest.h>

#include "builtin_call.hpp"

namespace {

using nlohmann::json;
using namespace shell::testing;

TEST(WebviewModule, ListsWebViewsAndPlacesTheCallingOneInItsWindowsClientArea) {
    with_windows([](fake_backend& b) {
        b.windows.at("main").inner_position = {8, 31};
        b.windows.at("aux").inner_position = {500, 500};
        expect_results(b, {
            {"plugin:webview|get_all_webviews", json::object(),
             json::array({{{"label", "aux"}, {"windowLabel", "aux"}}, {{"label", "main"}, {"windowLabel", "main"}}})},
            {"plugin:webview|webview_position", json::object(), {{"x", 8}, {"y", 31}}},
            {"plugin:webview|webview_position", {{"label", "main"}}, {{"x", 8}, {"y", 31}}},
            {"plugin:webview|webview_size", nullptr, {{"width", 1280}, {"height", 800}}},
        });
        expect_errors(b, {
            {"plugin:webview|webview_position", {{"label", "aux"}},
             "webview_position: a page may only address its own web view \"main\", not \"aux\""},
            {"plugin:webview|webview_size", {{"label", "nowhere"}}, "webview_size: no web view labelled \"nowhere\""},
            {"plugin:webview|webview_size", {{"label", false}}, "webview_size: argument \"label\" must be a string"},
            {"plugin:webview|get_all_webviews", "all", "get_all_webviews: arguments must be an object"},
        });
    });
}


} // namespace
