#include "page_policy/permission_questions.hpp"

#include <algorithm>

namespace shell {

permission_steps permission_questions::requested(permission_request_id id, std::vector<permission_kind> kinds,
                                                 permission_asker asker, const permission_answers& stored) {
    permission_steps steps;
    if (kinds.empty()) kinds.push_back(permission_kind::other);
    if (gone_) {
        steps.log.push_back(log_line::permission_decided(kinds.front(), asker.origin, false, "the window is closing"));
        steps.settled.emplace_back(id, false);
        return steps;
    }
    settle({id, std::move(kinds), std::move(asker)}, stored, steps);
    open_next(steps);
    return steps;
}

void permission_questions::settle(waiting_request request, const permission_answers& answers,
                                  permission_steps& steps, std::optional<permission_kind> just_answered) {
    while (!request.kinds.empty()) {
        const auto kind = request.kinds.front();
        const auto decision = decide_permission(
            {kind, request.asker.origin, request.asker.requester, request.asker.engine_keeps_answers}, game_site_,
            answers);
        switch (decision.outcome) {
            case permission_outcome::deny:
                if (kind != just_answered)
                    steps.log.push_back(log_line::permission_decided(kind, request.asker.origin, false, decision.why));
                steps.settled.emplace_back(request.id, false);
                return;
            case permission_outcome::allow:
                if (kind != just_answered)
                    steps.log.push_back(log_line::permission_decided(kind, request.asker.origin, true, decision.why));
                request.kinds.erase(request.kinds.begin());
                continue;
            case permission_outcome::ask:
                if (open_ != kind && std::find(to_ask_.begin(), to_ask_.end(), kind) == to_ask_.end())
                    to_ask_.push_back(kind);
                waiting_.push_back(std::move(request));
                return;
        }
    }
    steps.settled.emplace_back(request.id, true);
}

void permission_questions::open_next(permission_steps& steps) {
    if (open_ || to_ask_.empty()) return;
    open_ = to_ask_.front();
    to_ask_.pop_front();
    steps.ask = open_;
}

permission_steps permission_questions::replied(permission_reply reply, const permission_answers& stored,
                                               const keep_permission_answer& keep) {
    permission_steps steps;
    if (!open_) return steps;
    const auto kind = *open_;
    open_.reset();
    // The rest of this run follows the player's answer even if the file cannot keep it.
    auto answers = stored;
    if (reply == permission_reply::closed) {
        steps.log.push_back(log_line::permission_question_closed(kind));
    } else {
        const bool allowed = reply == permission_reply::allow;
        const auto answer = allowed ? permission_answer::granted : permission_answer::denied;
        const auto kept = keep(kind, answer);
        steps.log.push_back(log_line::permission_answered(kind, allowed, kept ? "" : kept.error_value().message));
        answers.set(permission_kind_name(kind), answer);
    }
    std::vector<waiting_request> answered;
    std::vector<waiting_request> still;
    for (auto& request : waiting_)
        (request.kinds.front() == kind ? answered : still).push_back(std::move(request));
    waiting_ = std::move(still);
    for (auto& request : answered) {
        // Closed without an answer: the player said nothing to go on with.
        if (reply == permission_reply::closed) {
            steps.settled.emplace_back(request.id, false);
            continue;
        }
        settle(std::move(request), answers, steps, kind);
    }
    open_next(steps);
    return steps;
}

permission_steps permission_questions::window_gone() {
    permission_steps steps;
    gone_ = true;
    for (const auto& request : waiting_) {
        steps.log.push_back(log_line::permission_decided(request.kinds.front(), request.asker.origin, false,
                                                         "the window closed before the player answered"));
        steps.settled.emplace_back(request.id, false);
    }
    waiting_.clear();
    to_ask_.clear();
    open_.reset();
    return steps;
}

} // namespace shell
