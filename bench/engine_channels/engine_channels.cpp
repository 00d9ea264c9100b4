// Bench only, never shipped: the engine's bare channels in a plain WebKitGTK web view
// with no shell, as references for the bridge's round trip.
//   bare_channel: a script message with reply, posted from an isolated script world and
//                 answered at once (what the bridge's transport rests on);
//   scheme_fetch: a fetch of a custom scheme answered at once (the bridge's earlier
//                 transport), from a page of the game site's origin without a policy.
// Prints one JSON object on stdout and exits 0; status 1 with a line on stderr otherwise.
//
//   engine_channels <page.html> <world.js> <timing.js> <calls>     (needs a display)
// timing.js runs first in both worlds; "__CALLS__" in the page is replaced by <calls>.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* answer_text = R"({"id":1,"ok":true,"result":"0.7.6"})";

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    auto* value = jsc_value_new_string(jsc_value_get_context(message), answer_text);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

// Answers as the earlier transport did: the body read, a JSON answer for the caller's origin.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        char chunk[16384];
        while (g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr) > 0) {
        }
        g_object_unref(body);
    }
    auto* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    const std::string text = answer_text;
    auto* bytes = g_bytes_new(text.data(), text.size());
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    auto* out = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(out, "Access-Control-Allow-Origin", origin ? origin : "null");
    soup_message_headers_append(out, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, out);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void on_result(WebKitUserContentManager*, JSCValue* message, gpointer loop) {
    char* text = jsc_value_to_string(message);
    std::printf("%s\n", text);
    std::fflush(stdout);
    g_free(text);
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::atoi(argv[4]) <= 0) {
        std::fprintf(stderr, "usage: engine_channels <page.html> <world.js> <timing.js> <calls>\n");
        return 1;
    }
    if (!gtk_init_check()) {
        std::fprintf(stderr, "engine_channels: cannot open the display\n");
        return 1;
    }
    std::string page = read_file(argv[1]);
    const std::string world = read_file(argv[2]);
    const std::string timing = read_file(argv[3]);
    const auto calls_at = page.find("__CALLS__");
    if (world.empty() || timing.empty() || calls_at == std::string::npos) {
        std::fprintf(stderr, "engine_channels: cannot read the page, world or timing script\n");
        return 1;
    }
    page.replace(calls_at, 9, std::to_string(std::atoi(argv[4])));
    auto* loop = g_main_loop_new(nullptr, FALSE);

    auto* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "shell-ipc", on_scheme_request, nullptr, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "shell-ipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "shell-ipc");

    auto* scripts = webkit_user_content_manager_new();
    auto* page_timing = webkit_user_script_new(timing.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, page_timing);
    webkit_user_script_unref(page_timing);
    const std::string world_script = timing + "\n" + world;
    auto* script = webkit_user_script_new_for_world(world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "bench-world", nullptr,
                                                    nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(scripts, "bare", "bench-world");
    g_signal_connect(scripts, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message), nullptr);
    webkit_user_content_manager_register_script_message_handler(scripts, "result", nullptr);
    g_signal_connect(scripts, "script-message-received::result", G_CALLBACK(on_result), loop);

    auto* webview = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", scripts, nullptr));
    auto* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 800, 600);
    gtk_window_set_child(window, GTK_WIDGET(webview));
    gtk_window_present(window);
    // The game site's origin, as the client's pages had it, without fetching anything.
    webkit_web_view_load_html(webview, page.c_str(), "https://play.quillabront.com/bench.html");
    g_main_loop_run(loop);
    gtk_window_destroy(window);
    g_main_loop_unref(loop);
    return 0;
}
