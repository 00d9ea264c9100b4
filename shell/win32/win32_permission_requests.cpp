#include "win32_permission_requests.hpp"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "page_policy/permission_questions.hpp"
#include "page_policy/permission_request_policy.hpp"
#include "profile/permission_answers.hpp"
#include "profile/profile_files.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "win32_com_handlers.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
// Kinds not listed, including ones a newer runtime may add, become `other`, so the policy still
// gets to decide on them.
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

// The engine's kind for one the player answers; nothing for the rest.
std::optional<COREWEBVIEW2_PERMISSION_KIND> engine_kind_of(permission_kind kind) {
    switch (kind) {
        case permission_kind::notifications: return COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS;
        case permission_kind::microphone: return COREWEBVIEW2_PERMISSION_KIND_MICROPHONE;
        case permission_kind::camera: return COREWEBVIEW2_PERMISSION_KIND_CAMERA;
        case permission_kind::clipboard_read: return COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ;
        default: return std::nullopt;
    }
}

// What the page reads of its permissions (Notification.permission, permissions.query())
// is the engine's state for the game site's origin. The player's answers are set there
// (ICoreWebView2Profile4::SetPermissionState, from 1.0.1661.34) at every start and after
// each answer, and a kind with no answer is set back to the default, which "will erase any
// state saved in the profile": the file stays the one record. A state is the origin's,
// frames included, and an engine holding one need not ask the client again: so only a
// refusal is set for the microphone, the camera and the clipboard, whose requests the
// client must keep judging (a frame's is refused); an allowed one reads "prompt". An older
// runtime has no such call, and its page reads "default" until it asks.
class engine_permission_states {
public:
    engine_permission_states(ICoreWebView2* webview, const url& game_site) : origin_(widen(game_site.origin())) {
        com_ptr<ICoreWebView2Profile> plain;
        if (const auto with_profile = com_ptr<ICoreWebView2>(webview).query<ICoreWebView2_13>(IID_ICoreWebView2_13))
            with_profile->get_Profile(plain.put());
        if (plain) profile_ = plain.query<ICoreWebView2Profile4>(IID_ICoreWebView2Profile4);
    }

    // Every kind the player answers, as the answers file has it now.
    void follow(const permission_answers& answers) {
        for (const auto kind : {permission_kind::notifications, permission_kind::microphone, permission_kind::camera,
                                permission_kind::clipboard_read})
            set(kind, answers.find(permission_kind_name(kind)));
    }

    void set(permission_kind kind, std::optional<permission_answer> answer) {
        const auto engine_kind = engine_kind_of(kind);
        if (!profile_ || !engine_kind) return;
        auto state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
        if (answer == permission_answer::denied) state = COREWEBVIEW2_PERMISSION_STATE_DENY;
        if (answer == permission_answer::granted && kind == permission_kind::notifications)
            state = COREWEBVIEW2_PERMISSION_STATE_ALLOW;
        const auto done = make_callback<permission_state_set_callback>([](HRESULT) { return S_OK; });
        profile_->SetPermissionState(*engine_kind, origin_.c_str(), state, done.get());
    }

private:
    std::wstring origin_;
    com_ptr<ICoreWebView2Profile4> profile_;
};

// The reference calls get_Uri "the origin of the web content that requests the
// permission"; an address is reduced to its origin all the same.
std::string origin_of(ICoreWebView2PermissionRequestedEventArgs* args) {
    cotask_string text;
    // "null" is how an origin that matches no site is written, so an address that cannot be read
    // or parsed is never credited to the game site.
    if (FAILED(args->get_Uri(text.put())) || !text) return "null";
    const auto parsed = url::parse(narrow(text.get()));
    return parsed ? parsed->origin() : "null";
}

// A request waiting for the player's answer, held until then by its deferral.
struct waiting_request {
    // Both references are held because the event handler returns long before the answer: the
    // arguments take the state and the deferral tells the engine it is there.
    com_ptr<ICoreWebView2PermissionRequestedEventArgs> args;
    com_ptr<ICoreWebView2Deferral> deferral;
};

void finish(ICoreWebView2PermissionRequestedEventArgs* args, bool allowed) {
    args->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// Not kept in the engine's profile (ICoreWebView2PermissionRequestedEventArgs3, from
// 1.0.1661.34); and nothing further for the web view's own handlers when a frame's handler
// answered (ICoreWebView2PermissionRequestedEventArgs2). True when the engine keeps the
// answer anyway: without Args3 "the permission state set from the PermissionRequested event
// is saved in the profile", past the player's answers file.
bool answer_alone(ICoreWebView2PermissionRequestedEventArgs* args, bool handled) {
    const com_ptr<ICoreWebView2PermissionRequestedEventArgs> plain(args);
    if (handled) {
        if (const auto with_handled = plain.query<ICoreWebView2PermissionRequestedEventArgs2>(
                IID_ICoreWebView2PermissionRequestedEventArgs2))
            with_handled->put_Handled(TRUE);
    }
    const auto saves = plain.query<ICoreWebView2PermissionRequestedEventArgs3>(
        IID_ICoreWebView2PermissionRequestedEventArgs3);
    return !saves || FAILED(saves->put_SavesInProfile(FALSE));
}

// Args2 (Handled) came with 1.0.1185.39, as ICoreWebView2Frame3 did: arguments without it
// come from a runtime whose frames cannot be asked who requested.
bool runtime_tells_frames(ICoreWebView2PermissionRequestedEventArgs* args) {
    return static_cast<bool>(com_ptr<ICoreWebView2PermissionRequestedEventArgs>(args)
                                 .query<ICoreWebView2PermissionRequestedEventArgs2>(
                                     IID_ICoreWebView2PermissionRequestedEventArgs2));
}

class permission_asker : public std::enable_shared_from_this<permission_asker> {
public:
    permission_asker(HWND window, backend& shell, url game_site, native_path answers_file,
                     std::shared_ptr<engine_permission_states> engine_states)
        : window_(window), shell_(shell), answers_file_(std::move(answers_file)), questions_(std::move(game_site)),
          engine_states_(std::move(engine_states)) {}

    // A frame the client cannot follow (no ICoreWebView2_4, or a frame without
    // ICoreWebView2Frame3): its requests reach the web view's handler looking like the top
    // document's, so from now on none there counts as the top document's.
    void frames_untold() { frames_told_ = false; }

    // `from_frame`: raised on a frame's handler; otherwise on the web view's, where only
    // the top document's requests come while every frame is told.
    void requested(ICoreWebView2PermissionRequestedEventArgs* args, bool from_frame) {
        COREWEBVIEW2_PERMISSION_KIND engine_kind{};
        if (FAILED(args->get_PermissionKind(&engine_kind))) return;
        const bool engine_keeps = answer_alone(args, from_frame);
        const auto requester = from_frame ? permission_requester::frame
                               : frames_told_ && runtime_tells_frames(args) ? permission_requester::top_document
                                                                            : permission_requester::unknown;
        const auto id = next_id_++;
        auto steps = questions_.requested(id, {kind_of(engine_kind)}, {origin_of(args), requester, engine_keeps},
                                          permission_answers::load(answers_file_));
        if (!settles(steps, id)) {
            // It waits for the player: held open by its deferral.
            waiting_request waiting{com_ptr<ICoreWebView2PermissionRequestedEventArgs>(args), {}};
            if (SUCCEEDED(args->GetDeferral(waiting.deferral.put())) && waiting.deferral)
                waiting_.emplace(id, std::move(waiting));
            else
                finish(args, false);  // the core's later answer finds nothing to give
        } else {
            // Answered while the engine's event is still on: no deferral needed.
            waiting_.emplace(id, waiting_request{com_ptr<ICoreWebView2PermissionRequestedEventArgs>(args), {}});
        }
        carry_out(steps);
    }

private:
    static bool settles(const permission_steps& steps, permission_request_id id) {
        for (const auto& [settled, allowed] : steps.settled)
            if (settled == id) return true;
        return false;
    }

    // Into the file, and into the engine's state, so the page reads it at once.
    keep_permission_answer keeper() const {
        return [file = answers_file_, engine = engine_states_](permission_kind kind, permission_answer answer) {
            engine->set(kind, answer);
            return permission_answers::store(file, permission_kind_name(kind), answer);
        };
    }

    void carry_out(const permission_steps& steps) {
        carry_out_steps(
            steps, waiting_, [](const support_entry& entry) { log_event(entry); },
            [](const auto& request, bool allowed) {
                finish(request.args.get(), allowed);
                if (request.deferral) request.deferral->Complete();
            },
            // The dialog runs a loop of its own: out of the engine's event.
            [this](permission_kind kind) { shell_.post([self = shared_from_this(), kind] { self->ask(kind); }); });
    }

    void ask(permission_kind kind) {
        // The window went while the question waited: nobody to ask, and no dialog without
        // its owner; every waiting request is refused.
        if (!IsWindow(window_)) {
            carry_out(questions_.window_gone());
            return;
        }
        const std::wstring question = widen(std::string(permission_question(kind)));
        std::vector<std::wstring> labels;
        std::vector<TASKDIALOG_BUTTON> buttons;
        int default_button = 0;
        for (std::size_t i = 0; i < permission_dialog_buttons.size(); ++i) {
            const auto& button = permission_dialog_buttons[i];
            // The access key's letter, marked: "&Allow", "&Don't allow".
            const auto at = std::min(button.label.find(button.access_key), button.label.size());
            labels.push_back(widen(std::string(button.label.substr(0, at)) + "&" + std::string(button.label.substr(at))));
            const int id = first_button + static_cast<int>(i);
            if (button.reply == permission_dialog_default) default_button = id;
        }
        for (std::size_t i = 0; i < labels.size(); ++i)
            buttons.push_back({first_button + static_cast<int>(i), labels[i].c_str()});
        const std::wstring title = widen(std::string(permission_dialog_title));
        const std::wstring note = widen(std::string(permission_dialog_note));
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = window_;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.pszWindowTitle = title.c_str();
        config.pszMainInstruction = question.c_str();
        config.pszContent = note.c_str();
        config.cButtons = static_cast<UINT>(buttons.size());
        config.pButtons = buttons.data();
        config.nDefaultButton = default_button;
        int pressed = 0;
        const HRESULT shown = TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
        // Closed without an answer (Escape, the close box, its window gone): refused this
        // time, asked again next time.
        auto reply = permission_reply::closed;
        const auto index = static_cast<std::size_t>(pressed - first_button);
        if (SUCCEEDED(shown) && pressed >= first_button && index < permission_dialog_buttons.size())
            reply = permission_dialog_buttons[index].reply;
        carry_out(questions_.replied(reply, permission_answers::load(answers_file_), keeper()));
    }

    static constexpr int first_button = 1001;

    HWND window_;
    backend& shell_;
    native_path answers_file_;
    permission_questions questions_;
    bool frames_told_ = true;
    permission_request_id next_id_ = 1;
    std::map<permission_request_id, waiting_request> waiting_;
    std::shared_ptr<engine_permission_states> engine_states_;
};

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    HWND window = on.window;
    backend& shell = on.platform;
    const url& game_site = on.game_site;
    const native_path answers_file = path_in(on.data_folder, permission_answers_file_name);
    // The frame guard runs in every frame here too: a state set for the game site's origin
    // holds for its frames, and the engine may answer a frame from it without raising
    // PermissionRequested; the guard refuses the frame's call in the frame first.
    on.document_scripts->push_back(widen(std::string(frame_permission_guard_script)));
    auto engine_states = std::make_shared<engine_permission_states>(webview, game_site);
    engine_states->follow(permission_answers::load(answers_file));
    auto asker = std::make_shared<permission_asker>(window, shell, game_site, answers_file, engine_states);
    EventRegistrationToken token{};
    auto on_requested = make_callback<permission_callback>(
        [asker](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            asker->requested(args, false);
            return S_OK;
        });
    webview->add_PermissionRequested(on_requested.get(), &token);

    // A frame's handler comes first and, for a frame inside it the client was not told
    // of, answers for it too (ICoreWebView2Frame3::add_PermissionRequested, 1.0.1185.39).
    // Without ICoreWebView2_4 (1.0.902.49) no frame is told at all.
    const auto with_frames = com_ptr<ICoreWebView2>(webview).query<ICoreWebView2_4>(IID_ICoreWebView2_4);
    if (!with_frames) {
        asker->frames_untold();
        return;
    }
    auto on_frame = make_callback<frame_created_callback>([asker](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
        com_ptr<ICoreWebView2Frame> frame;
        if (FAILED(args->get_Frame(frame.put())) || !frame) {
            asker->frames_untold();
            return S_OK;
        }
        const auto asking = frame.query<ICoreWebView2Frame3>(IID_ICoreWebView2Frame3);
        if (!asking) {
            asker->frames_untold();
            return S_OK;
        }
        auto on_frame_request = make_callback<frame_permission_callback>(
            [asker](ICoreWebView2Frame*, ICoreWebView2PermissionRequestedEventArgs2* request) {
                asker->requested(request, true);
                return S_OK;
            });
        EventRegistrationToken frame_token{};
        if (FAILED(asking->add_PermissionRequested(on_frame_request.get(), &frame_token))) asker->frames_untold();
        return S_OK;
    });
    with_frames->add_FrameCreated(on_frame.get(), &token);
}
} // namespace

} // namespace shell::win32

void shell::feature::answer_permission_requests(const setup& on) { win32::install(on); }
