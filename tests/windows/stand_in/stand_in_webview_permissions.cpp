// A page's permission request: the frame's handlers, then the web view's, then the
// engine's own answer.

#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_permissions.hpp"
#include "stand_in_webview.hpp"

namespace stand_in {

namespace {
std::string origin_of(const std::string& address) {
    const auto scheme_end = address.find("://");
    if (scheme_end == std::string::npos) return "null";
    const auto path = address.find('/', scheme_end + 3);
    return path == std::string::npos ? address : address.substr(0, path);
}

// The client's frame guard (shell/pages/frame_permission_guard.js), by the words of its
// refusal. AddScriptToExecuteOnDocumentCreated: "The injected script will apply to all
// future top level document and child frame navigations", so it runs in every frame,
// before the frame's own scripts, and its replacements answer the frame's calls there: the
// engine never hears of them.
constexpr const char* frame_guard_words = "Only the game's page may ask for this.";

bool guarded(COREWEBVIEW2_PERMISSION_KIND kind) {
    return kind == COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS || kind == COREWEBVIEW2_PERMISSION_KIND_MICROPHONE ||
           kind == COREWEBVIEW2_PERMISSION_KIND_CAMERA || kind == COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ;
}

const char* state_name(COREWEBVIEW2_PERMISSION_STATE state) {
    switch (state) {
        case COREWEBVIEW2_PERMISSION_STATE_ALLOW: return "allow";
        case COREWEBVIEW2_PERMISSION_STATE_DENY: return "deny";
        default: return "default";
    }
}
} // namespace

bool webview::runs_script_with(const std::string& text) const {
    for (const auto& script : scripts_)
        if (script.text.find(text) != std::string::npos) return true;
    return false;
}

void webview::read_permission(const std::string& kind_name, const std::string& frame_name, bool query) {
    frame* reading = frame_name.empty() ? nullptr : find_frame(frame_name);
    if (!frame_name.empty() && !reading) {
        log("no such frame", {{"frame", frame_name}});
        return;
    }
    const std::string origin = origin_of(reading ? reading->source() : source_);
    const auto kind = permission_kind_named(kind_name);
    std::string state = permission_read_by_page(origin, kind);
    if (reading && guarded(kind) && runs_script_with(frame_guard_words)) state = "denied";
    // The Permissions API's PermissionState names the unanswered state "prompt" where
    // Notification.permission says "default" (W3C Permissions, "PermissionState"; WHATWG
    // Notifications API, "NotificationPermission").
    if (query && state == "default") state = "prompt";
    log("permission read", {{"kind", kind_name}, {"origin", origin}, {"frame", frame_name},
                            {"query", query}, {"state", state}});
}

void webview::request_permission(const std::string& kind_name, const std::string& frame_name, bool user_initiated) {
    frame* asking = frame_name.empty() ? nullptr : find_frame(frame_name);
    if (!frame_name.empty() && !asking) {
        log("no such frame", {{"frame", frame_name}});
        return;
    }
    const COREWEBVIEW2_PERMISSION_KIND kind = permission_kind_named(kind_name);
    const std::string origin = origin_of(asking ? asking->source() : source_);
    if (asking && guarded(kind) && runs_script_with(frame_guard_words)) {
        log("permission answered", {{"kind", kind_name}, {"origin", origin}, {"frame", frame_name}, {"state", "deny"},
                                    {"by", "page script"}});
        return;
    }
    log("permission request", {{"kind", kind_name}, {"origin", origin}, {"frame", frame_name}});
    const auto key = std::make_pair(origin, static_cast<int>(kind));
    // Args3::put_SavesInProfile: a saved state "becomes the new default behavior for future
    // PermissionRequested events", and "browser heuristics can affect whether the event
    // continues to be raised"; modelled as the harder case: the engine answers from it alone.
    // (Kept for the stand-in's process; the engine keeps it across sessions.)
    if (const auto saved = saved_permission_states().find(key); saved != saved_permission_states().end()) {
        log("permission answered", {{"kind", kind_name}, {"origin", origin}, {"frame", frame_name},
                                    {"state", state_name(saved->second)}, {"by", "saved state"}});
        return;
    }
    auto args = held<permission_args>::adopt(new permission_args(kind, widen(origin), user_initiated));
    auto* plain = reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs*>(args->get());
    const bool handled_by_frame = asking && asking->raise_permission(plain);
    if (!handled_by_frame && !closed_) raise(webview_event::permission_requested, plain);
    held<ICoreWebView2_29> keep(get());
    // add_PermissionRequested: without a deferral the outcome is read when the handlers
    // return; with one, when it completes.
    args->when_complete([this, keep, args, kind_name, origin, frame_name, key] {
        const auto state = args->state();
        if (state != COREWEBVIEW2_PERMISSION_STATE_DEFAULT && args->saves_in_profile())
            saved_permission_states()[key] = state;
        // COREWEBVIEW2_PERMISSION_STATE_DEFAULT: "Use default browser behavior, which
        // normally prompts users for decision": the engine's own prompt over the page.
        log("permission answered", {{"kind", kind_name}, {"origin", origin}, {"frame", frame_name},
                                    {"state", state_name(state)}, {"saved_in_profile", args->saves_in_profile()},
                                    {"by", state == COREWEBVIEW2_PERMISSION_STATE_DEFAULT ? "engine prompt" : "host"},
                                    {"deferred", args->deferred()}, {"handled", args->handled()},
                                    {"closed", closed_}});
    });
    if (!args->deferred()) args->settle();
}

} // namespace stand_in
