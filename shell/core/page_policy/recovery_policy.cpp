#include "page_policy/recovery_policy.hpp"

#include <algorithm>

namespace shell {

std::string_view page_failure_name(page_failure failure) {
    switch (failure) {
        case page_failure::crashed: return "crashed";
        case page_failure::hung: return "hung";
        case page_failure::browser_lost: return "browser process lost";
    }
    return "failed";
}

std::string_view recovery_action_name(recovery_action action) {
    switch (action) {
        case recovery_action::reload: return "reload";
        case recovery_action::end_and_reload: return "end the page's process and reload";
        case recovery_action::rebuild: return "new web view";
        case recovery_action::give_up: return "give up";
    }
    return "none";
}

void recovery_policy::forget_old(clock::time_point now) {
    while (!failures_.empty() && now - failures_.front() >= budget_window) failures_.pop_front();
}

int recovery_policy::failures_within_window(clock::time_point now) {
    forget_old(now);
    return static_cast<int>(failures_.size());
}

bool recovery_policy::hang_ends_player_reload(clock::time_point now) const {
    return player_reload_at_ && now - *player_reload_at_ < hang_wait;
}

recovery_action recovery_policy::failed(page_failure failure, clock::time_point now) {
    const bool asked_by_player = failure == page_failure::hung && hang_ends_player_reload(now);
    silent_since_.reset();
    player_reload_at_.reset();
    if (!asked_by_player) {
        forget_old(now);
        if (given_up_ || static_cast<int>(failures_.size()) >= max_reloads) {
            given_up_ = true;
            return recovery_action::give_up;
        }
        failures_.push_back(now);
    }
    switch (failure) {
        case page_failure::crashed: return recovery_action::reload;
        case page_failure::hung: return recovery_action::end_and_reload;
        case page_failure::browser_lost: return recovery_action::rebuild;
    }
    return recovery_action::reload;
}

recovery_action recovery_policy::player_reload(clock::time_point now) {
    failures_.clear();
    given_up_ = false;
    if (navigating_) {
        silent_since_.reset();
        player_reload_at_.reset();
        return recovery_action::reload;
    }
    if (silent_since_ && now - *silent_since_ >= player_reload_patience) {
        silent_since_.reset();
        player_reload_at_.reset();
        return recovery_action::end_and_reload;
    }
    player_reload_at_ = now;
    return recovery_action::reload;
}

void recovery_policy::silent_since(clock::time_point since) {
    if (!silent_since_ || since < *silent_since_) silent_since_ = since;
}

void recovery_policy::answered() {
    silent_since_.reset();
    player_reload_at_.reset();
}

void recovery_policy::navigation_started() {
    navigating_ = true;
    answered();
}

void recovery_policy::document_started() {
    navigating_ = false;
    answered();
}

std::optional<recovery_policy::clock::time_point> recovery_policy::hang_deadline() const {
    if (!silent_since_) return std::nullopt;
    auto deadline = *silent_since_ + hang_wait;
    if (player_reload_at_)
        deadline = std::min(deadline, std::max(*silent_since_, *player_reload_at_) + player_reload_patience);
    return deadline;
}

bool recovery_policy::hang_due(clock::time_point now) const {
    const auto deadline = hang_deadline();
    return deadline && now >= *deadline;
}

} // namespace shell
