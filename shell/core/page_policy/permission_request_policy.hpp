#pragma once
// What a page may ask the engine for (notifications, the microphone, pointer lock...), and
// who answers. Only the game site's own top document may have anything; every frame (one
// of the game site's own, and one the page gave a feature with allow="microphone" alike)
// and pages of other sites (an advertisement, a sign-in page) are refused without a word,
// and so is every kind a game has no use for. A request whose engine cannot say whether a
// frame made it is refused too: the dialog's question speaks for the game's page only. Kinds worth the player's say are asked once, through
// the client's own dialog, and the answer is kept in the profile (permission_answers).

#include <optional>
#include <string_view>

#include "profile/permission_answers.hpp"
#include "shell/url.hpp"

namespace shell {

// The kinds both engines raise, in the client's words. Each engine maps its own to these;
// anything it cannot map is `other`.
enum class permission_kind {
    notifications,        // the game tells the player of a turn, a message, a finished build
    microphone,           // voice chat
    camera,               // video chat, a face on the player's avatar
    pointer_lock,         // mouse look, dragging the map without the pointer leaving the window
    clipboard_read,       // a Paste button for invite codes (Ctrl+V needs no permission)
    device_info,          // the names of microphones and cameras, to pick a headset
    automatic_downloads,  // more than one download from one click (screenshots, replays)
    autoplay,             // sound before the first click
    geolocation,
    midi,
    screen_capture,
    media_keys,      // a DRM system for protected video
    storage_access,  // another site's frame asking for its own cookies
    sensors,
    other,
};

// The kind's name in the answers file and the log ("notifications", "microphone", ...).
std::string_view permission_kind_name(permission_kind kind);
// The kind named, for the answers file; nothing for a name no kind has.
std::optional<permission_kind> permission_kind_named(std::string_view name);
// The dialog's question: "Let the game send notifications?".
std::string_view permission_question(permission_kind kind);


enum class permission_outcome {
    allow,  // granted without a dialog
    deny,   // refused without a dialog
    ask,    // the client's dialog asks the player; the answer is kept
};

// Who made a request, as far as the engine tells.
enum class permission_requester {
    top_document,
    frame,
    unknown,  // the engine cannot tell a frame's request from the top document's
};

struct permission_request {
    permission_kind kind = permission_kind::other;
    // The asking document's origin as serialized ("https://play.example.com"; "null" for an
    // opaque one). Where the engine does not say, the backend gives the top document's.
    std::string_view origin;
    permission_requester requester = permission_requester::top_document;
    // The engine keeps the client's answer itself, and the client cannot stop it: an answer
    // given there would outlive the player's answers file, so none that needs the player's
    // say is given (the kinds a game's page has without a question still are).
    bool engine_keeps_answers = false;
};

struct permission_decision {
    permission_outcome outcome = permission_outcome::deny;
    std::string_view why;  // for the log
};

// Decides one request of a window whose game site is `game_site`'s origin, given the
// player's stored answers.
permission_decision decide_permission(const permission_request& request, const url& game_site,
                                      const permission_answers& answers);

// The script every frame runs at document start in the page's own world
// (shell/pages/frame_permission_guard.js), so that a frame's call is refused in the frame.
// WebKit cannot say which frame asked, so what reaches the host is then the top
// document's; WebView2 names the frame, but may answer one from the origin's kept state
// without asking the host.
extern const std::string_view frame_permission_guard_script;

// What the game's page reads of its notification permission (Notification.permission,
// permissions.query()) before it asks: the player's kept answer, "default" without one.
// An engine that reads a kept refusal as unanswered until the page asks (WebKit) runs
// `kept_refusal_script` (shell/pages/kept_refusal.js) at the start of the game site's top
// document while this says a refusal is kept.
bool page_reads_kept_refusal(const permission_answers& answers);
extern const std::string_view kept_refusal_script;

} // namespace shell
