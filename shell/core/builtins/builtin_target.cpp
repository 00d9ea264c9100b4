/*
 * Settles which window or web view a command acts on. Both entry points read the optional "label"
 * and check whether it exists, then leave the decision to one shared helper, which yields the
 * caller's own label or an error.
 */
#include "builtins/builtin_target.hpp"

#include <algorithm>

#include "loop/runtime.hpp"

namespace shell {

namespace {
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

result<std::string> addressed(const builtin_args& args, const std::string& own, bool exists, const char* kind,
                              const std::string* named) {
    if (!named || *named == own) return own;
    // Both branches refuse; existence only selects the wording, so a mistyped label reads
    // differently from another window's label.
    if (!exists) return args.fail(std::string("no ") + kind + " labelled " + quoted(*named));
    return args.fail(std::string("a page may only address its own ") + kind + " " + quoted(own) + ", not " +
                     quoted(*named));
}
} // namespace

result<std::string> addressed_window(const builtin_call& call, const builtin_args& args) {
    auto label = args.optional_string("label");
    if (!label) return std::move(label).error_value();
    const bool exists = *label && call.rt.has_window(**label);
    return addressed(args, call.window_label, exists, "window", *label ? &**label : nullptr);
}

result<std::string> addressed_webview(const builtin_call& call, const builtin_args& args) {
    auto label = args.optional_string("label");
    if (!label) return std::move(label).error_value();
    bool exists = false;
    if (*label) {
        const auto windows = call.rt.registered_windows();
        // Each registered pair holds the window label first and the web view label second.
        exists = std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.second == **label; });
    }
    return addressed(args, call.webview_label, exists, "web view", *label ? &**label : nullptr);
}

} // namespace shell
