#include "win32_permission_requests.hpp"

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "page_policy/permission_request_policy.hpp"
#include "profile/permission_answers.hpp"
#include "profile/profile_files.hpp"
#include "profile/support_log.hpp"
#include "win32_com_handlers.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
constexpr int allow_button = 1001;
constexpr int refuse_button = 1002;

permission_kind kind_of(COREWEBVIEW2_PERMISSION_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return permission_kind::microphone;
        case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return permission_kind::camera;
        case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return permission_kind::geolocation;
        case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return permission_kind::notifications;
        case COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS: return permission_kind::sensors;
        case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return permission_kind::clipboard_read;
        case COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS: return permission_kind::automatic_downloads;
        case COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY: return permission_kind::autoplay;
        case COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES: return permission_kind::midi;
        default: return permission_kind::other;
    }
}

// The reference calls get_Uri "the origin of the web content that requests the
// permission"; an address is reduced to its origin all the same.
std::string origin_of(ICoreWebView2PermissionRequestedEventArgs* args) {
    cotask_string text;
    if (FAILED(args->get_Uri(text.put())) || !text) return "null";
    const auto parsed = url::parse(narrow(text.get()));
    return parsed ? parsed->origin() : "null";
}

// A request waiting for the player's answer, held until then by its deferral.
struct waiting_request {
    com_ptr<ICoreWebView2PermissionRequestedEventArgs> args;
    com_ptr<ICoreWebView2Deferral> deferral;
};

void finish(ICoreWebView2PermissionRequestedEventArgs* args, bool allowed) {
    args->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// Not kept in the engine's profile (ICoreWebView2PermissionRequestedEventArgs3), and
// nothing further for the web view's own handlers when a frame's handler answered.
void answer_alone(ICoreWebView2PermissionRequestedEventArgs* args, bool handled) {
    const com_ptr<ICoreWebView2PermissionRequestedEventArgs> plain(args);
    if (const auto saves = plain.query<ICoreWebView2PermissionRequestedEventArgs3>(
            IID_ICoreWebView2PermissionRequestedEventArgs3))
        saves->put_SavesInProfile(FALSE);
    if (!handled) return;
    if (const auto with_handled = plain.query<ICoreWebView2PermissionRequestedEventArgs2>(
            IID_ICoreWebView2PermissionRequestedEventArgs2))
        with_handled->put_Handled(TRUE);
}

class permission_asker : public std::enable_shared_from_this<permission_asker> {
public:
    permission_asker(HWND window, backend& shell, url game_site, native_path answers_file)
        : window_(window), shell_(shell), game_site_(std::move(game_site)), answers_file_(std::move(answers_file)) {}

    void requested(ICoreWebView2PermissionRequestedEventArgs* args, bool top_document) {
        COREWEBVIEW2_PERMISSION_KIND engine_kind{};
        if (FAILED(args->get_PermissionKind(&engine_kind))) return;
        answer_alone(args, !top_document);
        const auto kind = kind_of(engine_kind);
        const std::string origin = origin_of(args);
        const auto decision =
            decide_permission({kind, origin, top_document}, game_site_, permission_answers::load(answers_file_));
        const std::string name(permission_kind_name(kind));
        switch (decision.outcome) {
            case permission_outcome::allow:
            case permission_outcome::deny: {
                const bool allowed = decision.outcome == permission_outcome::allow;
                log_event("permission", name + (allowed ? " allowed for " : " refused for ") + origin + ": " +
                                            std::string(decision.why));
                finish(args, allowed);
                return;
            }
            case permission_outcome::ask: break;
        }
        waiting_request waiting{com_ptr<ICoreWebView2PermissionRequestedEventArgs>(args), {}};
        if (FAILED(args->GetDeferral(waiting.deferral.put())) || !waiting.deferral) {
            finish(args, false);
            return;
        }
        auto& queue = waiting_[kind];
        queue.push_back(std::move(waiting));
        if (queue.size() > 1) return;  // its question is on its way or open
        // The dialog runs a loop of its own: out of the engine's event.
        shell_.post([self = shared_from_this(), kind] { self->ask(kind); });
    }

private:
    void ask(permission_kind kind) {
        const std::wstring question = widen(std::string(permission_question(kind)));
        const TASKDIALOG_BUTTON buttons[] = {{allow_button, L"Allow"}, {refuse_button, L"Don't allow"}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = IsWindow(window_) ? window_ : nullptr;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.pszWindowTitle = L"Quillabront: permission";
        config.pszMainInstruction = question.c_str();
        config.pszContent = L"The client keeps your answer. To be asked again, remove it from "
                            L"permission-answers.json in the client's data folder.";
        config.cButtons = 2;
        config.pButtons = buttons;
        config.nDefaultButton = refuse_button;
        int pressed = 0;
        const HRESULT shown = TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
        // Closed without an answer (Escape, the close box): refused this time, asked again next time.
        const bool answered = SUCCEEDED(shown) && (pressed == allow_button || pressed == refuse_button);
        answer(kind, answered && pressed == allow_button, answered);
    }

    void answer(permission_kind kind, bool allow, bool keep) {
        const std::string name(permission_kind_name(kind));
        if (keep) {
            const auto stored = permission_answers::store(answers_file_, name,
                                                          allow ? permission_answer::granted : permission_answer::denied);
            log_event("permission", "the player " + std::string(allow ? "allowed " : "refused ") + name +
                                        (stored ? "" : " (not kept: " + stored.error_value().message + ")"));
        } else {
            log_event("permission", "the player closed the question about " + name + "; refused this time");
        }
        auto waiting = std::move(waiting_[kind]);
        waiting_.erase(kind);
        for (auto& request : waiting) {
            finish(request.args.get(), allow);
            request.deferral->Complete();
        }
    }

    HWND window_;
    backend& shell_;
    url game_site_;
    native_path answers_file_;
    std::map<permission_kind, std::vector<waiting_request>> waiting_;
};
} // namespace

} // namespace shell::win32

void shell::feature::answer_permission_requests(const setup& on) {
    using namespace win32;
    ICoreWebView2* webview = on.webview;
    HWND window = on.window;
    backend& shell = on.platform;
    const url& game_site = on.game_site;
    const native_path answers_file = path_in(on.data_folder, permission_answers_file_name);
    auto asker = std::make_shared<permission_asker>(window, shell, game_site, answers_file);
    EventRegistrationToken token{};
    auto on_requested = make_callback<permission_callback>(
        [asker](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            // Only a frame the client was not told of reaches here with a frame's request
            // (older runtimes); its origin then says whose it is.
            asker->requested(args, true);
            return S_OK;
        });
    webview->add_PermissionRequested(on_requested.get(), &token);

    // A frame's handler comes first and, for a frame inside it the client was not told
    // of, answers for it too (ICoreWebView2Frame3::add_PermissionRequested).
    const auto with_frames = com_ptr<ICoreWebView2>(webview).query<ICoreWebView2_4>(IID_ICoreWebView2_4);
    if (!with_frames) return;
    auto on_frame = make_callback<frame_created_callback>([asker](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
        com_ptr<ICoreWebView2Frame> frame;
        if (FAILED(args->get_Frame(frame.put())) || !frame) return S_OK;
        const auto asking = frame.query<ICoreWebView2Frame3>(IID_ICoreWebView2Frame3);
        if (!asking) return S_OK;
        auto on_frame_request = make_callback<frame_permission_callback>(
            [asker](ICoreWebView2Frame*, ICoreWebView2PermissionRequestedEventArgs2* request) {
                asker->requested(request, false);
                return S_OK;
            });
        EventRegistrationToken frame_token{};
        asking->add_PermissionRequested(on_frame_request.get(), &frame_token);
        return S_OK;
    });
    with_frames->add_FrameCreated(on_frame.get(), &token);
}

