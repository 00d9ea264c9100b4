#include "page_policy/permission_request_policy.hpp"

#include <array>
#include <utility>

namespace shell {

namespace {
struct kind_words {
    permission_kind kind;
    std::string_view name;
    std::string_view question;  // empty: never asked
};

constexpr std::array<kind_words, 15> kinds{{
    {permission_kind::notifications, "notifications", "Let the game show notifications on the desktop?"},
    {permission_kind::microphone, "microphone", "Let the game use the microphone (for voice chat)?"},
    {permission_kind::camera, "camera", "Let the game use the camera?"},
    {permission_kind::pointer_lock, "pointer-lock", ""},
    {permission_kind::clipboard_read, "clipboard-read", "Let the game read what you copied?"},
    {permission_kind::device_info, "device-info", ""},
    {permission_kind::automatic_downloads, "automatic-downloads", ""},
    {permission_kind::autoplay, "autoplay", ""},
    {permission_kind::geolocation, "geolocation", ""},
    {permission_kind::midi, "midi", ""},
    {permission_kind::screen_capture, "screen-capture", ""},
    {permission_kind::media_keys, "media-keys", ""},
    {permission_kind::storage_access, "storage-access", ""},
    {permission_kind::sensors, "sensors", ""},
    {permission_kind::other, "other", ""},
}};

const kind_words& words_of(permission_kind kind) {
    for (const auto& w : kinds)
        if (w.kind == kind) return w;
    return kinds.back();
}

permission_decision from_answer(permission_answer answer) {
    return answer == permission_answer::granted ? permission_decision{permission_outcome::allow, "the player allowed it"}
                                                : permission_decision{permission_outcome::deny, "the player refused it"};
}
} // namespace

std::string_view permission_kind_name(permission_kind kind) { return words_of(kind).name; }

std::optional<permission_kind> permission_kind_named(std::string_view name) {
    for (const auto& w : kinds)
        if (w.name == name) return w.kind;
    return std::nullopt;
}

std::string_view permission_question(permission_kind kind) { return words_of(kind).question; }

permission_decision decide_permission(const permission_request& request, const url& game_site,
                                      const permission_answers& answers) {
    // Checked first, so that a kind the game never gets says so whoever asks.
    switch (request.kind) {
        case permission_kind::notifications:
        case permission_kind::microphone:
        case permission_kind::camera:
        case permission_kind::clipboard_read:
        case permission_kind::pointer_lock:
        case permission_kind::device_info:
        case permission_kind::automatic_downloads:
        case permission_kind::autoplay: break;
        default: return {permission_outcome::deny, "a game has no use for it"};
    }
    switch (request.requester) {
        case permission_requester::top_document: break;
        case permission_requester::frame: return {permission_outcome::deny, "a frame asked, not the game's page"};
        case permission_requester::unknown:
            return {permission_outcome::deny, "the engine cannot tell whether a frame asked"};
    }
    if (request.origin != game_site.origin()) return {permission_outcome::deny, "another site asked"};

    switch (request.kind) {
        // Browsers give these without a prompt: pointer lock ends with Escape, downloads
        // have their own rule (download_policy) and sound is the client's promise anyway.
        case permission_kind::pointer_lock:
        case permission_kind::automatic_downloads:
        case permission_kind::autoplay: return {permission_outcome::allow, "the game's page may have it"};
        default: break;
    }
    if (request.engine_keeps_answers)
        return {permission_outcome::deny, "the engine would keep the answer beyond the answers file"};
    switch (request.kind) {
        // Only the devices' names, asked before a voice chat lists headsets: it follows
        // the player's answer for the devices themselves.
        case permission_kind::device_info: {
            const auto microphone = answers.find(permission_kind_name(permission_kind::microphone));
            const auto camera = answers.find(permission_kind_name(permission_kind::camera));
            if (microphone == permission_answer::granted || camera == permission_answer::granted)
                return {permission_outcome::allow, "the player allowed a microphone or camera"};
            return {permission_outcome::deny, "the player allowed no microphone or camera"};
        }
        default: break;
    }
    if (const auto answer = answers.find(permission_kind_name(request.kind))) return from_answer(*answer);
    return {permission_outcome::ask, "the player has not answered yet"};
}

bool page_reads_kept_refusal(const permission_answers& answers) {
    return answers.find(permission_kind_name(permission_kind::notifications)) == permission_answer::denied;
}

} // namespace shell
