// The bridge's transport on WebKitGTK. The message handler lives in an isolated script
// world, which page scripts cannot see; the shell's script in that world (every frame)
// takes the page's calls from DOM events and posts {origin, call} here, with the origin
// read from its own frame. The page's Content-Security-Policy governs none of this.

#include "gtk_bridge.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bridge/protocol.hpp"
#include "loop/callback_guard.hpp"

namespace shell {
// The isolated world's script, compiled in by the build.
extern const std::string_view isolated_world_script;
} // namespace shell

namespace shell::gtk {

namespace {
constexpr const char* handler_name = "shell";
constexpr const char* world_name = "shell-bridge";

// Owns one message's reply until it is sent, exactly once.
class pending_reply {
public:
    pending_reply(JSCValue* message, WebKitScriptMessageReply* reply)
        : message_(JSC_VALUE(g_object_ref(message))), reply_(webkit_script_message_reply_ref(reply)) {}
    ~pending_reply() {
        if (reply_) webkit_script_message_reply_return_error_message(reply_, "the host dropped the call");
        release();
    }
    pending_reply(const pending_reply&) = delete;
    pending_reply& operator=(const pending_reply&) = delete;

    void finish(const std::string& answer) {
        if (!reply_) return;
        // Answers are valid UTF-8 with every control character escaped, so no NUL cuts them short.
        auto* value = jsc_value_new_string(jsc_value_get_context(message_), answer.c_str());
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
        release();
    }

private:
    void release() {
        if (reply_) webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
        if (message_) g_object_unref(std::exchange(message_, nullptr));
    }

    JSCValue* message_;
    WebKitScriptMessageReply* reply_;
};

// A string property of the posted object, or nothing when it is absent or not a string.
std::optional<std::string> string_property(JSCValue* message, const char* name) {
    if (!jsc_value_is_object(message)) return std::nullopt;
    JSCValue* value = jsc_value_object_get_property(message, name);
    std::optional<std::string> text;
    if (jsc_value_is_string(value)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text.emplace(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    g_object_unref(value);
    return text;
}

// A boolean property of the posted object; false when it is absent or not a boolean.
bool boolean_property(JSCValue* message, const char* name) {
    if (!jsc_value_is_object(message)) return false;
    JSCValue* value = jsc_value_object_get_property(message, name);
    const bool set = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    g_object_unref(value);
    return set;
}

// The length of a string property in UTF-16 code units, read without converting the
// string; each unit takes at least one byte of UTF-8.
std::optional<double> string_length(JSCValue* message, const char* name) {
    if (!jsc_value_is_object(message)) return std::nullopt;
    JSCValue* value = jsc_value_object_get_property(message, name);
    std::optional<double> length;
    if (jsc_value_is_string(value)) {
        JSCValue* units = jsc_value_object_get_property(value, "length");
        if (jsc_value_is_number(units)) length = jsc_value_to_double(units);
        g_object_unref(units);
    }
    g_object_unref(value);
    return length;
}

// Each signal handler owns what it needs of the route, and goes with its object.
template <typename Part>
void connect_with(gpointer object, const char* signal, GCallback handler, Part part) {
    g_signal_connect_data(object, signal, handler, new Part(std::move(part)),
                          [](gpointer data, GClosure*) { delete static_cast<Part*>(data); }, GConnectFlags{});
}

using page_call_delivery = decltype(page_call_route::deliver);

void handle_script_message(const page_call_delivery& deliver, JSCValue* message, WebKitScriptMessageReply* reply) {
    auto pending = std::make_shared<pending_reply>(message, reply);
    // An oversized call is refused before its text is copied out of the engine.
    if (const auto units = string_length(message, "call"); units && *units > bridge::max_message_bytes) {
        pending->finish(bridge::malformed_answer(
            {std::nullopt, bridge::oversize_reason(static_cast<std::size_t>(*units), true)}));
        return;
    }
    auto origin = string_property(message, "origin");
    auto call = string_property(message, "call");
    if (!origin || !call) {
        pending->finish(bridge::error_answer(std::nullopt, "the message holds no origin and call text"));
        return;
    }
    deliver(std::move(*origin), std::move(*call), boolean_property(message, "frame"),
            [pending](const std::string& answer) { pending->finish(answer); });
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer deliver) {
    // The handler answers every call itself; should it throw first, the reply it owns
    // answers on its way out.
    run_guarded([&] { handle_script_message(*static_cast<page_call_delivery*>(deliver), message, reply); });
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer document_started) {
    if (event == WEBKIT_LOAD_COMMITTED) run_guarded(*static_cast<std::function<void()>*>(document_started));
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    page_call_route route = on.page_calls;
    auto* scripts = webkit_web_view_get_user_content_manager(webview);
    auto* world_script = webkit_user_script_new_for_world(
        std::string(isolated_world_script).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world_name, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, world_script);
    webkit_user_script_unref(world_script);
    webkit_user_content_manager_register_script_message_handler_with_reply(scripts, handler_name, world_name);
    connect_with(webview, "load-changed", G_CALLBACK(on_load_changed), std::move(route.document_started));
    connect_with(scripts, (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                 G_CALLBACK(on_script_message), std::move(route.deliver));
}
} // namespace

} // namespace shell::gtk

void shell::feature::carry_page_calls(const setup& on) { gtk::install(on); }
