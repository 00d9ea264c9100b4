// The bridge's transport on WebView2: pages POST each call to
// http://shell-ipc.localhost/, which the host intercepts and answers itself. The
// request carries the engine-set Origin of the document that sent it, which page
// script cannot forge and which names an embedded frame's own origin.

#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "bridge_protocol.hpp"
#include "win32_backend.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
const wchar_t* reason_phrase(int status) {
    switch (status) {
    case 200: return L"OK";
    case 400: return L"Bad Request";
    case 405: return L"Method Not Allowed";
    default: return L"Internal Server Error";
    }
}

// One intercepted request, answered exactly once, on the event-loop thread.
class ipc_exchange {
public:
    ipc_exchange(com_ptr<ICoreWebView2Environment> environment, com_ptr<ICoreWebView2WebResourceRequestedEventArgs> args,
                 com_ptr<ICoreWebView2Deferral> deferral, std::string origin)
        : environment_(std::move(environment)),
          args_(std::move(args)),
          deferral_(std::move(deferral)),
          origin_(std::move(origin)) {}
    ipc_exchange(const ipc_exchange&) = delete;
    ipc_exchange& operator=(const ipc_exchange&) = delete;
    // An unanswered call still gets an answer, so the page's promise settles.
    ~ipc_exchange() { finish(bridge::error_answer(std::nullopt, "the host dropped the call"), 500); }

    void finish(const std::string& body, int status = 200) {
        if (finished_) return;
        finished_ = true;
        com_ptr<IStream> content;
        content = com_ptr<IStream>::adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
        // The answer may be read by the calling document only.
        const std::wstring headers = L"Content-Type: application/json\r\nAccess-Control-Allow-Origin: " +
                                     widen(origin_) + L"\r\nCache-Control: no-store";
        com_ptr<ICoreWebView2WebResourceResponse> response;
        if (SUCCEEDED(environment_->CreateWebResourceResponse(content.get(), status, reason_phrase(status),
                                                               headers.c_str(), response.put())))
            args_->put_Response(response.get());
        if (deferral_) deferral_->Complete();
    }

private:
    com_ptr<ICoreWebView2Environment> environment_;
    com_ptr<ICoreWebView2WebResourceRequestedEventArgs> args_;
    com_ptr<ICoreWebView2Deferral> deferral_;
    std::string origin_;
    bool finished_ = false;
};

// The engine's Origin header; "null" when there is none (opaque origins, or a request
// that is not a page's call), and for anything that is not a plain header value.
std::string request_origin(ICoreWebView2WebResourceRequest* request) {
    com_ptr<ICoreWebView2HttpRequestHeaders> headers;
    BOOL has = FALSE;
    if (FAILED(request->get_Headers(headers.put())) || !headers || FAILED(headers->Contains(L"Origin", &has)) || !has)
        return "null";
    cotask_string value;
    if (FAILED(headers->GetHeader(L"Origin", value.put())) || !value) return "null";
    const std::string origin = narrow(value.get());
    const bool plain = !origin.empty() && std::all_of(origin.begin(), origin.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
    return plain ? origin : "null";
}

// Reads at most limit + 1 bytes, so an oversized call is seen without reading it all.
std::optional<std::string> read_body(ICoreWebView2WebResourceRequest* request) {
    com_ptr<IStream> stream;
    if (FAILED(request->get_Content(stream.put())) || !stream) return std::string();
    std::string body;
    char chunk[16384];
    while (body.size() <= bridge::max_message_bytes) {
        const std::size_t wanted = std::min(sizeof chunk, bridge::max_message_bytes + 1 - body.size());
        ULONG got = 0;
        const HRESULT read = stream->Read(chunk, static_cast<ULONG>(wanted), &got);
        if (FAILED(read)) return std::nullopt;
        body.append(chunk, got);
        if (got == 0 || read == S_FALSE) break;
    }
    return body;
}
} // namespace

void win32_backend::handle_ipc_request(const std::string& label, ICoreWebView2WebResourceRequestedEventArgs* args) {
    guarded([&] {
        com_ptr<ICoreWebView2WebResourceRequest> request;
        if (FAILED(args->get_Request(request.put())) || !request) return;
        const std::string origin = request_origin(request.get());
        // The answer may come later, from the command's own time.
        com_ptr<ICoreWebView2Deferral> deferral;
        args->GetDeferral(deferral.put());
        // The last reference may go on any thread; the exchange is finished and freed on the loop.
        auto* raw = new ipc_exchange(environment_, com_ptr<ICoreWebView2WebResourceRequestedEventArgs>(args),
                                     std::move(deferral), origin);
        std::shared_ptr<ipc_exchange> exchange(raw, [this](ipc_exchange* e) {
            if (on_loop_thread())
                delete e;
            else
                post([e] { delete e; });  // once the loop is gone, so is the web view: left to the process's end
        });

        cotask_string method;
        if (FAILED(request->get_Method(method.put())) || !method || std::wstring_view(method.get()) != L"POST") {
            exchange->finish(bridge::error_answer(std::nullopt, "calls must be POST requests"), 405);
            return;
        }
        auto body = read_body(request.get());
        if (!body) {
            exchange->finish(bridge::error_answer(std::nullopt, "the call's body could not be read"), 400);
            return;
        }
        events()->on_page_message(page_message{label, origin, std::move(*body)}, [this, exchange](std::string answer) {
            if (on_loop_thread())
                exchange->finish(answer);
            else
                post([exchange, answer = std::move(answer)] { exchange->finish(answer); });
        });
    });
}

} // namespace shell::win32
