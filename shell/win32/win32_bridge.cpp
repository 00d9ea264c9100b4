// The bridge's transport on WebView2: pages send each call as a string with
// window.chrome.webview.postMessage; the engine hands it to WebMessageReceived on the
// web view (top-level document) or on the sending frame, with the sending document's
// address as `Source`. Page policies do not govern this channel, and page script
// cannot choose the address. The answer goes back as a string to the same document.
//
// WebView2 calls made here, in the order they first happen:
//   ICoreWebView2::add_WebMessageReceived, ICoreWebView2::add_ContentLoading,
//   QueryInterface(ICoreWebView2_4) and ICoreWebView2_4::add_FrameCreated;
//   per frame: ICoreWebView2FrameCreatedEventArgs::get_Frame,
//   QueryInterface(ICoreWebView2Frame2), ICoreWebView2Frame2::add_WebMessageReceived,
//   ICoreWebView2Frame2::add_ContentLoading, ICoreWebView2Frame::add_Destroyed,
//   QueryInterface(ICoreWebView2Frame7) and ICoreWebView2Frame7::add_FrameCreated, and
//   once per web view ICoreWebView2::AddScriptToExecuteOnDocumentCreated;
//   per call: ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString, then
//   ICoreWebView2WebMessageReceivedEventArgs::get_Source, and the answer
//   with ICoreWebView2::PostWebMessageAsString or ICoreWebView2Frame2::PostWebMessageAsString.

#include "win32_bridge.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/protocol.hpp"
#include "bridge/web_message_origin.hpp"
#include "win32_com.hpp"
#include "win32_com_handlers.hpp"
#include "win32_navigation.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
// Read by the bridge script when a frame inside a frame makes a call.
constexpr const wchar_t* nested_frames_heard_script =
    L"Object.defineProperty(window, \"__SHELL_NESTED_FRAMES_HEARD__\", {value: true});";

// The sending document's address as the engine set it; nothing when it has none.
std::optional<std::string> message_origin(ICoreWebView2WebMessageReceivedEventArgs* args, message_sender sender) {
    cotask_string source;
    if (FAILED(args->get_Source(source.put())) || !source) return std::nullopt;
    return web_message_origin(narrow(source.get()), sender);
}

// The call's text, still in UTF-16. A message that is not a string (postMessage of an
// object) has none.
std::optional<std::wstring> message_text(ICoreWebView2WebMessageReceivedEventArgs* args) {
    cotask_string text;
    if (FAILED(args->TryGetWebMessageAsString(text.put())) || !text) return std::nullopt;
    return std::wstring(text.get());
}

// The size the text has in UTF-8, counted without converting it.
std::size_t utf8_size(std::wstring_view text) {
    if (text.empty()) return 0;
    return static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr));
}

// The id at the head of a call's text, where the bridge's JSON.stringify puts it:
// {"id":N,... . It names the call even when the rest cannot be read.
std::optional<std::uint64_t> leading_id(std::wstring_view text) {
    constexpr std::wstring_view head = L"{\"id\":";
    if (!text.starts_with(head)) return std::nullopt;
    std::uint64_t id = 0;
    std::size_t i = head.size();
    const std::size_t first_digit = i;
    for (; i < text.size() && i < first_digit + 16 && text[i] >= L'0' && text[i] <= L'9'; ++i)
        id = id * 10 + static_cast<std::uint64_t>(text[i] - L'0');
    if (i == first_digit || i >= text.size() || (text[i] != L',' && text[i] != L'}')) return std::nullopt;
    return id;
}

// The address in a link note from the window's own script ({"link": address}), if this
// message is one.
std::optional<std::string> link_note(ICoreWebView2WebMessageReceivedEventArgs* args) {
    cotask_string json;
    if (FAILED(args->get_WebMessageAsJson(json.put())) || !json) return std::nullopt;
    const auto note = nlohmann::json::parse(narrow(json.get()), nullptr, false);
    if (!note.is_object() || note.size() != 1 || !note.contains("link") || !note["link"].is_string())
        return std::nullopt;
    return note["link"].get<std::string>();
}

// True for a history note from the window's own script ({"history": "back"}).
bool history_note(ICoreWebView2WebMessageReceivedEventArgs* args) {
    cotask_string json;
    if (FAILED(args->get_WebMessageAsJson(json.put())) || !json) return false;
    const auto note = nlohmann::json::parse(narrow(json.get()), nullptr, false);
    return note.is_object() && note.size() == 1 && note.contains("history") && note["history"].is_string();
}

// The id of a call that will not be dispatched, when one can be read.
std::optional<std::uint64_t> call_id(std::string_view text) {
    const auto parsed = bridge::parse_call(text);
    if (const auto* call = std::get_if<bridge::call>(&parsed)) return call->id;
    return std::get<bridge::malformed>(parsed).id;
}

// One frame of the web view, with the number of documents it has shown so far.
struct frame_sender {
    com_ptr<ICoreWebView2Frame2> frame;
    std::uint64_t documents_seen = 0;
};

// One web view's page calls, and the documents that may send them, so that each answer
// goes back to the document that sent the call and to nobody else. The handlers the web
// view and its frames own keep it; closing the web view lets them go, and it with them
// (ICoreWebView2Controller::Close: "the WebView releases the associated references to
// any associated event handlers"). An answer that comes later goes nowhere.
class page_call_carrier : public std::enable_shared_from_this<page_call_carrier> {
public:
    page_call_carrier(ICoreWebView2* webview, HWND window, page_call_route route)
        : webview_(webview), window_(window), route_(std::move(route)) {}

    void listen() {
        auto self = shared_from_this();
        EventRegistrationToken token{};
        auto on_message = make_callback<web_message_callback>(
            [self](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                self->receive(std::nullopt, args);
                return S_OK;
            });
        webview_->add_WebMessageReceived(on_message.get(), &token);

        // Content loading marks a new top-level document (not same-document navigations);
        // answers to the one before are dropped from now on.
        auto on_content = make_callback<content_loading_callback>(
            [self](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                ++self->top_documents_seen_;
                self->route_.document_started();
                return S_OK;
            });
        webview_->add_ContentLoading(on_content.get(), &token);

        // Frames have their own message events (ICoreWebView2_4::add_FrameCreated from 1.0.902.49,
        // ICoreWebView2Frame2::add_WebMessageReceived from 1.0.1108.44); without them a frame's
        // calls reach no handler and are never dispatched.
        if (auto with_frames = webview_.query<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
            auto on_frame = make_callback<frame_created_callback>(
                [self](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
                    self->watch_frame(args);
                    return S_OK;
                });
            with_frames->add_FrameCreated(on_frame.get(), &token);
        }
    }

private:
    void watch_frame(ICoreWebView2FrameCreatedEventArgs* args) {
        com_ptr<ICoreWebView2Frame> created;
        if (FAILED(args->get_Frame(created.put())) || !created) return;
        auto frame = created.query<ICoreWebView2Frame2>(IID_ICoreWebView2Frame2);
        if (!frame) return;
        const std::uint64_t id = ++last_frame_id_;
        frames_.emplace(id, frame_sender{frame, 0});
        auto self = shared_from_this();
        EventRegistrationToken token{};

        // The handlers name the frame by its id: the frame owns them, and a reference
        // back to it would keep both alive.
        auto on_message = make_callback<frame_web_message_callback>(
            [self, id](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* message) {
                self->receive(id, message);
                return S_OK;
            });
        frame->add_WebMessageReceived(on_message.get(), &token);

        auto on_content = make_callback<frame_content_loading_callback>(
            [self, id](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) {
                if (auto* sender = self->find_frame(id)) ++sender->documents_seen;
                return S_OK;
            });
        frame->add_ContentLoading(on_content.get(), &token);

        auto on_destroyed = make_callback<frame_destroyed_callback>([self, id](ICoreWebView2Frame*, IUnknown*) {
            self->frames_.erase(id);
            return S_OK;
        });
        frame->add_Destroyed(on_destroyed.get(), &token);

        // Frames inside frames come through their parent frame (ICoreWebView2Frame7, from
        // 1.0.3240.44); an
        // older runtime never shows them to us, so the page script refuses their calls
        // until later documents are told that this runtime passes them on.
        if (auto parent = frame.query<ICoreWebView2Frame7>(IID_ICoreWebView2Frame7)) {
            if (!nested_frames_heard_) {
                nested_frames_heard_ = true;
                webview_->AddScriptToExecuteOnDocumentCreated(nested_frames_heard_script, nullptr);
            }
            auto on_child = make_callback<child_frame_created_callback>(
                [self](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* child) {
                    self->watch_frame(child);
                    return S_OK;
                });
            parent->add_FrameCreated(on_child.get(), &token);
        }
    }

    frame_sender* find_frame(std::uint64_t frame_id) {
        const auto it = frames_.find(frame_id);
        return it == frames_.end() ? nullptr : &it->second;
    }

    void receive(std::optional<std::uint64_t> frame_id, ICoreWebView2WebMessageReceivedEventArgs* args) {
        std::uint64_t document_number = top_documents_seen_;
        if (frame_id) {
            const auto* frame = find_frame(*frame_id);
            if (!frame) return;
            document_number = frame->documents_seen;
        }
        page_call_route::answer_sender reply = [carrier = weak_from_this(), frame_id,
                                                document_number](const std::string& answer) {
            if (const auto self = carrier.lock()) self->send_answer(frame_id, document_number, answer);
        };

        auto wide = message_text(args);
        if (!wide) {
            if (auto link = link_note(args); link && !frame_id) {
                note_clicked_link(window_, std::move(*link));
                return;
            }
            if (!frame_id && history_note(args)) {
                note_page_history(window_);
                return;
            }
            reply(bridge::error_answer(std::nullopt, "calls must be sent as JSON text"));
            return;
        }
        // Every call settles: an answer the host could not give an id (a call it could not
        // read) goes back under the id at the call's head, which the page waits on.
        if (const auto id = leading_id(*wide)) {
            reply = [reply = std::move(reply), id = *id](const std::string& answer) {
                // Only an answer to a call that could not be read lacks its id; no other
                // answer is read again.
                if (answer.find("\"id\":null") != std::string::npos) {
                    auto parsed = nlohmann::json::parse(answer, nullptr, false);
                    if (parsed.is_object() && parsed.contains("id") && parsed["id"].is_null()) {
                        parsed["id"] = id;
                        reply(parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
                        return;
                    }
                }
                reply(answer);
            };
        }
        // Measured before it is copied: an oversized call is answered unread.
        if (const std::size_t size = utf8_size(*wide); size > bridge::max_message_bytes) {
            reply(bridge::malformed_answer({leading_id(*wide), bridge::oversize_reason(size, false)}));
            return;
        }
        std::string text = narrow(*wide);
        wide.reset();
        auto origin = message_origin(args, frame_id ? message_sender::frame : message_sender::top_document);
        if (!origin) {
            // Refused unread, but answered under the call's id so that its promise settles.
            reply(bridge::error_answer(call_id(text), "the call's sender could not be identified"));
            return;
        }
        route_.deliver(std::move(*origin), std::move(text), frame_id.has_value(), std::move(reply));
    }

    void send_answer(std::optional<std::uint64_t> frame_id, std::uint64_t document_number, const std::string& answer) {
        if (!frame_id) {
            if (top_documents_seen_ == document_number) webview_->PostWebMessageAsString(widen(answer).c_str());
            return;
        }
        const auto* frame = find_frame(*frame_id);
        if (frame && frame->documents_seen == document_number)
            frame->frame->PostWebMessageAsString(widen(answer).c_str());
    }

    // Held until the web view closes and lets this go; see above.
    com_ptr<ICoreWebView2> webview_;
    HWND window_;
    page_call_route route_;
    // Counts the top-level documents; a call's answer is dropped once its document is gone.
    std::uint64_t top_documents_seen_ = 0;
    std::uint64_t last_frame_id_ = 0;
    // Frames known through FrameCreated, until the engine destroys them.
    std::map<std::uint64_t, frame_sender> frames_;
    // The web view's documents were told that calls from frames inside frames reach us.
    bool nested_frames_heard_ = false;
};

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    HWND window = on.window;
    page_call_route route = on.page_calls;
    std::make_shared<page_call_carrier>(webview, window, std::move(route))->listen();
}
} // namespace

} // namespace shell::win32

void shell::feature::carry_page_calls(const setup& on) { win32::install(on); }
