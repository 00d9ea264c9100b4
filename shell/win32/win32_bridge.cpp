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

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/protocol.hpp"
#include "bridge/web_message_origin.hpp"
#include "win32_backend.hpp"
#include "win32_com_handlers.hpp"
#include "win32_navigation.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
using web_message_callback =
    com_callback<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler,
                 ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using frame_created_callback = com_callback<ICoreWebView2FrameCreatedEventHandler,
                                            IID_ICoreWebView2FrameCreatedEventHandler, ICoreWebView2*,
                                            ICoreWebView2FrameCreatedEventArgs*>;
using child_frame_created_callback =
    com_callback<ICoreWebView2FrameChildFrameCreatedEventHandler, IID_ICoreWebView2FrameChildFrameCreatedEventHandler,
                 ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs*>;
using frame_web_message_callback =
    com_callback<ICoreWebView2FrameWebMessageReceivedEventHandler,
                 IID_ICoreWebView2FrameWebMessageReceivedEventHandler, ICoreWebView2Frame*,
                 ICoreWebView2WebMessageReceivedEventArgs*>;
using frame_content_loading_callback =
    com_callback<ICoreWebView2FrameContentLoadingEventHandler, IID_ICoreWebView2FrameContentLoadingEventHandler,
                 ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*>;
using frame_destroyed_callback = com_callback<ICoreWebView2FrameDestroyedEventHandler,
                                              IID_ICoreWebView2FrameDestroyedEventHandler, ICoreWebView2Frame*,
                                              IUnknown*>;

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

// The id of a call that will not be dispatched, when one can be read.
std::optional<std::uint64_t> call_id(std::string_view text) {
    const auto parsed = bridge::parse_call(text);
    if (const auto* call = std::get_if<bridge::call>(&parsed)) return call->id;
    return std::get<bridge::malformed>(parsed).id;
}
} // namespace

void win32_backend::listen_for_page_calls(window_entry& entry) {
    const std::string label = entry.label;
    EventRegistrationToken token{};

    auto on_message = make_callback<web_message_callback>(
        [this, label](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
            const auto* current = find(label);
            // A web view replaced after a crash may still deliver; nobody answers it.
            if (current && same_object(current->webview.get(), sender)) receive_page_call(label, std::nullopt, args);
            return S_OK;
        });
    entry.webview->add_WebMessageReceived(on_message.get(), &token);

    // Content loading marks a new top-level document (not same-document navigations);
    // answers to the one before are dropped from now on.
    auto on_content = make_callback<content_loading_callback>(
        [this, label](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
            auto* current = find(label);
            if (!current || !same_object(current->webview.get(), sender)) return S_OK;
            ++current->senders.top_documents_seen;
            callbacks()->on_document_started(label);
            return S_OK;
        });
    entry.webview->add_ContentLoading(on_content.get(), &token);

    // Frames have their own message events, from SDK 1.0.1185 on; without them a frame's
    // calls reach no handler and are never dispatched.
    if (auto with_frames = entry.webview.query<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
        auto on_frame = make_callback<frame_created_callback>(
            [this, label](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
                watch_frame(label, args);
                return S_OK;
            });
        with_frames->add_FrameCreated(on_frame.get(), &token);
    }
}

void win32_backend::watch_frame(const std::string& label, ICoreWebView2FrameCreatedEventArgs* args) {
    auto* entry = find(label);
    com_ptr<ICoreWebView2Frame> created;
    if (!entry || FAILED(args->get_Frame(created.put())) || !created) return;
    auto frame = created.query<ICoreWebView2Frame2>(IID_ICoreWebView2Frame2);
    if (!frame) return;
    const std::uint64_t id = ++entry->senders.last_frame_id;
    entry->senders.frames.emplace(id, frame_sender{frame, 0});
    EventRegistrationToken token{};

    // The handlers name the frame by its id: the frame owns them, and a reference
    // back to it would keep both alive.
    auto on_message = make_callback<frame_web_message_callback>(
        [this, label, id](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* message) {
            receive_page_call(label, id, message);
            return S_OK;
        });
    frame->add_WebMessageReceived(on_message.get(), &token);

    auto on_content = make_callback<frame_content_loading_callback>(
        [this, label, id](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) {
            if (auto* sender = find_frame(label, id)) ++sender->documents_seen;
            return S_OK;
        });
    frame->add_ContentLoading(on_content.get(), &token);

    auto on_destroyed = make_callback<frame_destroyed_callback>([this, label, id](ICoreWebView2Frame*, IUnknown*) {
        if (auto* current = find(label)) current->senders.frames.erase(id);
        return S_OK;
    });
    frame->add_Destroyed(on_destroyed.get(), &token);

    // Frames inside frames come through their parent frame, from SDK 1.0.3240 on; an
    // older runtime never shows them to us, so the page script refuses their calls
    // until later documents are told that this runtime passes them on.
    if (auto parent = frame.query<ICoreWebView2Frame7>(IID_ICoreWebView2Frame7)) {
        if (!entry->senders.nested_frames_heard) {
            entry->senders.nested_frames_heard = true;
            entry->webview->AddScriptToExecuteOnDocumentCreated(nested_frames_heard_script, nullptr);
        }
        auto on_child = make_callback<child_frame_created_callback>(
            [this, label](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* child) {
                watch_frame(label, child);
                return S_OK;
            });
        parent->add_FrameCreated(on_child.get(), &token);
    }
}

frame_sender* win32_backend::find_frame(const std::string& label, std::uint64_t frame_id) {
    auto* entry = find(label);
    if (!entry) return nullptr;
    const auto it = entry->senders.frames.find(frame_id);
    return it == entry->senders.frames.end() ? nullptr : &it->second;
}

void win32_backend::receive_page_call(const std::string& label, std::optional<std::uint64_t> frame_id,
                                      ICoreWebView2WebMessageReceivedEventArgs* args) {
    const auto* entry = find(label);
    if (!entry) return;
    std::uint64_t document_number = entry->senders.top_documents_seen;
    if (frame_id) {
        const auto* frame = find_frame(label, *frame_id);
        if (!frame) return;
        document_number = frame->documents_seen;
    }
    reply_sender reply = reply_on_loop([this, label, frame_id, document_number](const std::string& answer) {
        answer_page_call(label, frame_id, document_number, answer);
    });

    auto wide = message_text(args);
    if (!wide) {
        if (auto link = link_note(args); link && !frame_id) {
            note_clicked_link(entry->hwnd, std::move(*link));
            return;
        }
        reply(bridge::error_answer(std::nullopt, "calls must be sent as JSON text"));
        return;
    }
    // Every call settles: an answer the host could not give an id (a call it could not
    // read) goes back under the id at the call's head, which the page waits on.
    if (const auto id = leading_id(*wide)) {
        reply = [reply = std::move(reply), id = *id](std::string answer) {
            // Only an answer to a call that could not be read lacks its id; no other
            // answer is read again.
            if (answer.find("\"id\":null") != std::string::npos) {
                auto parsed = nlohmann::json::parse(answer, nullptr, false);
                if (parsed.is_object() && parsed.contains("id") && parsed["id"].is_null()) {
                    parsed["id"] = id;
                    answer = parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                }
            }
            reply(std::move(answer));
        };
    }
    // Measured before it is copied: an oversized call is answered unread.
    if (const std::size_t size = utf8_size(*wide); size > bridge::max_message_bytes) {
        reply(bridge::malformed_answer({leading_id(*wide), bridge::oversize_reason(size, false)}));
        return;
    }
    std::string text = narrow(*wide);
    wide.reset();
    const auto origin = message_origin(args, frame_id ? message_sender::frame : message_sender::top_document);
    if (!origin) {
        // Refused unread, but answered under the call's id so that its promise settles.
        reply(bridge::error_answer(call_id(text), "the call's sender could not be identified"));
        return;
    }
    callbacks()->on_page_message(page_message{label, *origin, std::move(text), frame_id.has_value()},
                                 std::move(reply));
}

void win32_backend::answer_page_call(const std::string& label, std::optional<std::uint64_t> frame_id,
                                     std::uint64_t document_number, const std::string& answer) {
    const auto* entry = find(label);
    if (!entry) return;
    if (!frame_id) {
        if (entry->webview && entry->senders.top_documents_seen == document_number)
            entry->webview->PostWebMessageAsString(widen(answer).c_str());
        return;
    }
    const auto* frame = find_frame(label, *frame_id);
    if (frame && frame->documents_seen == document_number) frame->frame->PostWebMessageAsString(widen(answer).c_str());
}

} // namespace shell::win32
