// The webview module: which web views there are, and where the calling one sits.
// A web view fills its window's client area, so its position and size are the
// window's inner ones.

#include "builtins/builtin_args.hpp"
#include "builtins/builtin_commands.hpp"
#include "builtins/builtin_target.hpp"
#include "loop/runtime.hpp"
#include "builtins/window_facts_json.hpp"

namespace shell {

namespace {
using nlohmann::json;

// The window that holds a web view; the caller's own web view always has one.
std::string window_of(const builtin_call& c, const std::string& webview) {
    for (const auto& [window, view] : c.rt.registered_windows())
        if (view == webview) return window;
    return c.window_label;
}

template <typename Read>
builtin_function client_area_query(const char* name, Read read) {
    return [name, read](const builtin_call& c) -> result<json> {
        const builtin_args args(name, c.args);
        auto webview = addressed_webview(c, args);
        if (!webview) return std::move(webview).error_value();
        const auto window = window_of(c, *webview);
        auto facts = c.rt.on_loop<window_facts>([&] { return c.rt.platform().facts(window); });
        if (!facts) return std::move(facts).error_value();
        return read(*facts);
    };
}
} // namespace

void register_webview_commands(builtin_commands& table) {
    table.add("webview", "get_all_webviews", [](const builtin_call& c) -> result<json> {
        const builtin_args args("get_all_webviews", c.args);
        if (auto ok = args.check_object(); !ok) return std::move(ok).error_value();
        json list = json::array();
        for (const auto& [window, webview] : c.rt.registered_windows())
            list.push_back({{"label", webview}, {"windowLabel", window}});
        return list;
    });
    table.add("webview", "webview_position", client_area_query("webview_position", [](const window_facts& f) {
                  return position_json(f.inner_position);
              }));
    table.add("webview", "webview_size", client_area_query("webview_size", [](const window_facts& f) {
                  return size_json(f.inner_size);
              }));
}

} // namespace shell
