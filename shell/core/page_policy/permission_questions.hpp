#pragma once
// The permission questions of one web view: which requests wait for the player, which
// question the client's dialog shows, and what the support log says about each. One dialog
// at a time: kinds are asked in the order they were first asked for, and every request of
// a kind that comes while its question waits or is open gets the same answer. The backend
// turns its engine's request into a call here, shows the dialog when told, writes the
// answer that is to be kept, and answers the engine's requests as the steps say.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_policy/permission_request_policy.hpp"
#include "profile/permission_answers.hpp"
#include "profile/support_log_events.hpp"
#include "shell/result.hpp"
#include "shell/url.hpp"

namespace shell {

// The backend's handle of one engine request.
using permission_request_id = std::uint64_t;

// What the player did with the dialog.
enum class permission_reply {
    allow,
    refuse,
    closed,  // Escape or the close box: refused this time, nothing kept, asked again later
};

// The dialog's words, the same on both engines. The buttons come in this order, left to
// right; the one that refuses is the default, so that Enter gives nothing away.
inline constexpr std::string_view permission_dialog_title = "Quillabront: permission";
inline constexpr std::string_view permission_dialog_note =
    "The client keeps your answer. To be asked again, remove it from permission-answers.json in the "
    "client's data folder.";
struct permission_button {
    std::string_view label;
    char access_key;  // the underlined letter (Alt with it presses the button)
    permission_reply reply;
};
inline constexpr std::array<permission_button, 2> permission_dialog_buttons{{
    {"Allow", 'A', permission_reply::allow},
    {"Don't allow", 'D', permission_reply::refuse},
}};
inline constexpr permission_reply permission_dialog_default = permission_reply::refuse;

// What the backend does next, in this order: write the log's entries, answer the settled
// requests, then open the dialog for `ask` (no dialog is open then).
struct permission_steps {
    std::vector<support_entry> log;
    std::vector<std::pair<permission_request_id, bool>> settled;  // true: allowed
    std::optional<permission_kind> ask;
};

// Carries out `steps` in their order. `waiting` maps each request id to what the engine
// handed over for it; a settled request is taken out and given to `settle` with whether it
// is allowed, once: an id no longer waiting (answered before) is passed over. `ask` gets the
// kind whose dialog is to open.
template <class Waiting, class Log, class Settle, class Ask>
void carry_out_steps(const permission_steps& steps, Waiting& waiting, Log&& log, Settle&& settle, Ask&& ask) {
    for (const auto& entry : steps.log) log(entry);
    for (const auto& [id, allowed] : steps.settled) {
        const auto found = waiting.find(id);
        if (found == waiting.end()) continue;
        auto request = std::move(found->second);
        waiting.erase(found);
        settle(request, allowed);
    }
    if (steps.ask) ask(*steps.ask);
}

// Writes the player's answer into the answers file (permission_answers::store).
using keep_permission_answer = std::function<result<void>(permission_kind, permission_answer)>;

// Who asks, for a request that may wait: `permission_request` without its kind, owning
// the origin's text.
struct permission_asker {
    std::string origin;
    permission_requester requester = permission_requester::top_document;
    bool engine_keeps_answers = false;
};

class permission_questions {
public:
    explicit permission_questions(url game_site) : game_site_(std::move(game_site)) {}

    // A request that stands for `kinds` (a call for microphone and camera together is two,
    // and goes ahead only when every one may), given the answers in the file now.
    permission_steps requested(permission_request_id id, std::vector<permission_kind> kinds, permission_asker asker,
                               const permission_answers& stored);
    // The player's reply to the open question; `stored` is the file as it is now. An
    // answer (not a closed dialog) is handed to `keep` first, and the log says whether
    // it was kept.
    permission_steps replied(permission_reply reply, const permission_answers& stored,
                             const keep_permission_answer& keep);
    // The window is gone, or its web view: every waiting request is refused and no
    // question opens any more, nor does a later request wait.
    permission_steps window_gone();

    // The kind whose dialog is open.
    std::optional<permission_kind> open_question() const { return open_; }
    std::size_t waiting() const { return waiting_.size(); }

private:
    struct waiting_request {
        permission_request_id id;
        std::vector<permission_kind> kinds;  // those not yet decided, in order
        permission_asker asker;
    };
    // Decides the request's kinds in order, up to the first that needs the player. A
    // refusal of `just_answered` is the player's own, logged already.
    void settle(waiting_request request, const permission_answers& answers, permission_steps& steps,
                std::optional<permission_kind> just_answered = std::nullopt);
    void open_next(permission_steps& steps);

    url game_site_;
    bool gone_ = false;
    std::optional<permission_kind> open_;
    std::deque<permission_kind> to_ask_;  // after the open one, first asked first
    std::vector<waiting_request> waiting_;
};

} // namespace shell
