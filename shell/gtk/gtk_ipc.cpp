// The bridge's transport on WebKitGTK: pages POST each call to shell-ipc://localhost/
// and read the answer from the response. The request carries the engine-set Origin of
// the document that sent it, which a page cannot forge and which names the frame's own
// origin for embedded frames.

#include <libsoup/soup.h>

#include "bridge_protocol.hpp"
#include "gtk_backend.hpp"

namespace shell {

namespace {
// Owns one scheme request until it is finished, exactly once.
class ipc_request {
public:
    explicit ipc_request(WebKitURISchemeRequest* request, std::string origin)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), origin_(std::move(origin)) {}
    ~ipc_request() {
        if (request_) finish(bridge::error_answer(std::nullopt, "the host dropped the call"), 500);
    }
    ipc_request(const ipc_request&) = delete;
    ipc_request& operator=(const ipc_request&) = delete;

    void finish(const std::string& body, guint status = 200) {
        if (!request_) return;
        auto* bytes = g_bytes_new(body.data(), body.size());
        auto* stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
        auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
        g_object_unref(stream);
        webkit_uri_scheme_response_set_status(response, status, nullptr);
        webkit_uri_scheme_response_set_content_type(response, "application/json");
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // The answer may be read by the calling document only.
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin_.c_str());
        soup_message_headers_append(headers, "Cache-Control", "no-store");
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request_, response);
        g_object_unref(response);
        g_object_unref(request_);
        request_ = nullptr;
    }

private:
    WebKitURISchemeRequest* request_;
    std::string origin_;
};

// Reads at most limit + 1 bytes, so an oversized call is seen without reading it all.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return std::string();
    std::optional<std::string> body(std::in_place);
    char chunk[16384];
    while (body->size() <= bridge::max_message_bytes) {
        const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (n < 0) {
            body.reset();
            break;
        }
        if (n == 0) break;
        body->append(chunk, static_cast<std::size_t>(n));
    }
    g_object_unref(stream);
    return body;
}
} // namespace

void gtk_backend::handle_ipc_request(WebKitURISchemeRequest* request) {
    guarded([&] {
        auto* headers = webkit_uri_scheme_request_get_http_headers(request);
        const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        const std::string origin = origin_header ? origin_header : "null";
        auto pending = std::make_shared<ipc_request>(request, origin);

        const char* method = webkit_uri_scheme_request_get_http_method(request);
        if (!method || std::string_view(method) != "POST") {
            pending->finish(bridge::error_answer(std::nullopt, "calls must be POST requests"), 405);
            return;
        }
        auto* entry = find_by_webview(webkit_uri_scheme_request_get_web_view(request));
        if (!entry) {
            pending->finish(bridge::error_answer(std::nullopt, "the call did not come from a window's web view"), 403);
            return;
        }
        auto body = read_body(request);
        if (!body) {
            pending->finish(bridge::error_answer(std::nullopt, "the call's body could not be read"), 400);
            return;
        }
        events()->on_page_message(page_message{entry->label, origin, std::move(*body)},
                                  [pending](std::string answer) { pending->finish(answer); });
    });
}

} // namespace shell
