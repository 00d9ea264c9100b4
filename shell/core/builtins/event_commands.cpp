// The event module: pages listen for named events and emit them to each other's
// listeners (and their own).
//
// A target, for emit_to and listen, is a window or web view label as a string, or
// {"kind": "window" | "webview", "label": "<label>"}. Each window holds one web view,
// so either form comes down to a set of web views.

#include <set>

#include "builtins/builtin_args.hpp"
#include "builtins/builtin_commands.hpp"
#include "bridge/event_hub.hpp"
#include "loop/runtime.hpp"

namespace shell {

namespace {
using nlohmann::json;

result<std::string> event_name(const builtin_args& args) {
    auto name = args.string("event");
    if (!name) return name;
    if (name->size() > max_event_name_bytes)
        return args.fail("argument \"event\" is " + std::to_string(name->size()) + " bytes long, over the limit of " +
                         std::to_string(max_event_name_bytes));
    if (!is_valid_event_name(*name))
        return args.fail("argument \"event\" must be a non-empty name of letters, digits, '-', '/', ':' and '_'");
    return name;
}

// The web views a target names; an error when it is malformed or names nothing.
result<std::set<std::string>> target_webviews(const builtin_call& c, const builtin_args& args) {
    constexpr const char* form = "argument \"target\" must be a label or {\"kind\": \"window\" | \"webview\", \"label\": <string>}";
    const json* target = args.find("target");
    if (!target) return args.fail("missing argument \"target\" (a label or {\"kind\", \"label\"})");
    std::string label;
    enum { any, window_kind, webview_kind } kind = any;
    if (target->is_string()) {
        label = target->get<std::string>();
    } else if (target->is_object()) {
        const auto k = target->find("kind");
        const auto l = target->find("label");
        if (k == target->end() || !k->is_string() || l == target->end() || !l->is_string()) return args.fail(form);
        const auto& kind_text = k->get_ref<const std::string&>();
        if (kind_text == "window")
            kind = window_kind;
        else if (kind_text == "webview")
            kind = webview_kind;
        else
            return args.fail(form);
        label = l->get<std::string>();
    } else {
        return args.fail(form);
    }
    std::set<std::string> webviews;
    for (const auto& [window, webview] : c.rt.registered_windows())
        if ((kind != webview_kind && window == label) || (kind != window_kind && webview == label)) webviews.insert(webview);
    if (webviews.empty()) {
        const char* what = kind == window_kind ? "window" : kind == webview_kind ? "web view" : "window or web view";
        return args.fail(std::string("no ") + what + " labelled \"" + label + "\"");
    }
    return webviews;
}

json payload_of(const builtin_args& args) {
    const json* payload = args.find("payload");
    return payload ? *payload : json(nullptr);
}

result<json> deliver(const builtin_call& c, const builtin_args& args, const std::string& event, const json& payload,
                     const std::set<std::string>* webviews) {
    // Delivery runs script in the pages, which belongs on the event loop.
    auto done = c.rt.on_loop<void>([&]() -> result<void> {
        if (!webviews) return c.rt.event_listeners().emit(c.rt.platform(), event, payload);
        for (const auto& webview : *webviews)
            if (auto sent = c.rt.event_listeners().emit(c.rt.platform(), event, payload, &webview); !sent) return sent;
        return {};
    });
    if (!done && done.error_value().code == error_code::invalid_input) return args.fail(done.error_value().message);
    if (!done) return std::move(done).error_value();
    return json(nullptr);
}
} // namespace

void register_event_commands(builtin_commands& table) {
    // A listener lives in the calling page's web view and goes with its document; the
    // page's token names that document (a listener without one is never delivered to).
    // Events are delivered to the top document, so a frame may emit but not listen.
    table.add("event", "listen", [](const builtin_call& c) -> result<json> {
        const builtin_args args("listen", c.args);
        if (c.from_frame) return args.fail("a frame cannot listen for events; listen in the top document");
        auto event = event_name(args);
        if (!event) return std::move(event).error_value();
        const auto handler = args.unsigned_integer("handler");
        if (!handler) return handler.error_value();
        if (const json* target = args.find("target"); target && !target->is_null()) {
            auto webviews = target_webviews(c, args);
            if (!webviews) return std::move(webviews).error_value();
            if (*webviews != std::set<std::string>{c.webview_label})
                return args.fail("a page listens in its own web view \"" + c.webview_label + "\" only");
        }
        auto token = args.optional_string("token");
        if (!token) return std::move(token).error_value();
        if (*token && !is_valid_document_token(**token))
            return args.fail("argument \"token\" must be 1 to 64 letters and digits");
        auto id = c.rt.event_listeners().listen(std::move(*event), c.webview_label, *handler, token->value_or(""));
        if (!id) return args.fail(id.error_value().message);
        return json(*id);
    });
    // Removing a listener that is already gone is not an error, as in the DOM.
    table.add("event", "unlisten", [](const builtin_call& c) -> result<json> {
        const builtin_args args("unlisten", c.args);
        auto event = event_name(args);
        if (!event) return std::move(event).error_value();
        const auto id = args.unsigned_integer("eventId");
        if (!id) return id.error_value();
        c.rt.event_listeners().unlisten(*event, *id);
        return json(nullptr);
    });
    table.add("event", "emit", [](const builtin_call& c) -> result<json> {
        const builtin_args args("emit", c.args);
        auto event = event_name(args);
        if (!event) return std::move(event).error_value();
        return deliver(c, args, *event, payload_of(args), nullptr);
    });
    table.add("event", "emit_to", [](const builtin_call& c) -> result<json> {
        const builtin_args args("emit_to", c.args);
        auto event = event_name(args);
        if (!event) return std::move(event).error_value();
        auto webviews = target_webviews(c, args);
        if (!webviews) return std::move(webviews).error_value();
        return deliver(c, args, *event, payload_of(args), &*webviews);
    });
}

} // namespace shell
