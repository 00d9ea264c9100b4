#include "profile/support_log_events.hpp"

#include "profile/support_log.hpp"

namespace shell {

std::string_view support_event_name(support_event event) {
    switch (event) {
        case support_event::start: return "start";
        case support_event::fatal: return "fatal";
        case support_event::crash: return "crash";
        case support_event::hang: return "hang";
        case support_event::reload: return "reload";
        case support_event::gave_up: return "gave-up";
        case support_event::rebuild: return "rebuild";
        case support_event::load_error: return "load-error";
        case support_event::download: return "download";
        case support_event::permission: return "permission";
    }
    return "event";
}

std::string_view download_stop_text(download_stop why) {
    switch (why) {
        case download_stop::file: return "the file could not be written";
        case download_stop::network: return "the network failed";
        case download_stop::server: return "the server did not give the file";
        case download_stop::cancelled: return "it was cancelled";
        case download_stop::shutdown: return "the client closed";
        case download_stop::unknown: break;
    }
    return "it stopped";
}

namespace log_line {

namespace {
std::string text_of(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts) text += part;
    return text;
}

std::string_view process_end_text(process_end end) {
    switch (end) {
        case process_end::crashed: return "the page's process crashed";
        case process_end::out_of_memory: return "the page's process went over its memory limit";
        case process_end::browser_lost: return "the engine's browser process ended";
    }
    return "the page's process ended";
}

std::string_view reload_cause_text(reload_cause cause) {
    switch (cause) {
        case reload_cause::automatic: return "automatic";
        case reload_cause::automatic_process_ended: return "automatic, the page's process ended first";
        case reload_cause::automatic_new_web_view: return "automatic, in a new web view";
        case reload_cause::player: return "by the player";
        case reload_cause::player_without_cache: return "by the player, without the cache";
        case reload_cause::player_page_not_answering: return "by the player, the page not answering";
        case reload_cause::player_from_gave_up_page: return "by the player, from the gave-up page";
        case reload_cause::player_retry: return "by the player, Retry on the client's message";
    }
    return "reload";
}
} // namespace

support_entry start(std::string_view client_version, std::string_view engine) {
    return {support_event::start, text_of({"client ", client_version, ", engine ", engine})};
}

support_entry fatal(std::string_view message) { return {support_event::fatal, std::string(message)}; }

support_entry crash(process_end end, std::string_view address) {
    return {support_event::crash, text_of({process_end_text(end), ": ", address_for_log(address)})};
}

support_entry hang(std::string_view address) {
    return {support_event::hang, text_of({"the page did not answer for ", std::to_string(hang_wait.count()), " s: ",
                                          address_for_log(address)})};
}

support_entry reload(reload_cause cause, std::string_view address) {
    return {support_event::reload, text_of({reload_cause_text(cause), ": ", address_for_log(address)})};
}

std::optional<reload_cause> automatic_reload_cause(recovery_action action, bool ends_processes) {
    switch (action) {
        case recovery_action::reload: return reload_cause::automatic;
        case recovery_action::end_and_reload:
            return ends_processes ? reload_cause::automatic_process_ended : reload_cause::automatic_new_web_view;
        case recovery_action::rebuild: return reload_cause::automatic_new_web_view;
        case recovery_action::give_up: break;
    }
    return std::nullopt;
}

reload_cause player_reload_cause(reload_kind kind, bool from_gave_up_page, bool ends_the_page) {
    if (from_gave_up_page) return reload_cause::player_from_gave_up_page;
    if (ends_the_page) return reload_cause::player_page_not_answering;
    return kind == reload_kind::without_cache ? reload_cause::player_without_cache : reload_cause::player;
}

support_entry gave_up(page_failure failure, std::string_view address) {
    return {support_event::gave_up,
            text_of({page_failure_name(failure), " ", std::to_string(recovery_policy::max_reloads + 1),
                     " times within a minute; showing the gave-up page: ", address_for_log(address)})};
}

support_entry rebuild_waited(bool heard) {
    if (heard) return {support_event::rebuild, "the old browser process let go of the profile"};
    return {support_event::rebuild, text_of({"no word from the old browser process within ",
                                             std::to_string(browser_exit_wait.count()),
                                             " s; a new environment anyway"})};
}

support_entry rebuild_failed(std::string_view reason, std::optional<std::chrono::milliseconds> next_try) {
    if (!next_try) return {support_event::rebuild, text_of({"no new web view: ", reason,
                                                            "; showing the client's message with Retry"})};
    const auto ms = next_try->count();
    const std::string wait = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return {support_event::rebuild, text_of({"no new web view: ", reason, "; trying again in ", wait})};
}

support_entry load_error(std::string_view address, unreachable_reason reason, std::chrono::seconds next_attempt) {
    return {support_event::load_error,
            text_of({address_for_log(address), ": ", unreachable_reason_name(reason), "; trying again in ",
                     std::to_string(next_attempt.count()), " s"})};
}

support_entry download_saved(std::string_view address, std::string_view name, std::string_view folder) {
    return {support_event::download, text_of({"saved ", address_for_log(address), " as ", name, " in ", folder})};
}

support_entry download_failed(std::string_view address, download_stop why, std::string_view engine_detail) {
    auto text = text_of({"failed ", address_for_log(address), ": ", download_stop_text(why)});
    if (!engine_detail.empty()) text += text_of({" (", engine_detail, ")"});
    return {support_event::download, std::move(text)};
}

support_entry download_refused(std::string_view address, download_refusal why, std::string_view folder) {
    std::string reason;
    switch (why) {
        case download_refusal::another_sites_frame: reason = "made by a frame of another site"; break;
        case download_refusal::no_free_name: reason = text_of({"no free name in ", folder}); break;
        case download_refusal::folder_unusable:
            reason = folder.empty() ? "no Downloads folder" : text_of({"the folder ", folder, " cannot be used"});
            break;
    }
    return {support_event::download, text_of({"refused ", address_for_log(address), ": ", reason})};
}

support_entry permission_decided(permission_kind kind, std::string_view origin, bool allowed, std::string_view why) {
    return {support_event::permission, text_of({permission_kind_name(kind), allowed ? " allowed for " : " refused for ",
                                                origin, ": ", why})};
}

support_entry permission_answered(permission_kind kind, bool allowed, std::string_view not_kept) {
    auto text = text_of({permission_kind_name(kind), allowed ? " allowed" : " refused", " by the player"});
    if (!not_kept.empty()) text += text_of({" (not kept: ", not_kept, ")"});
    return {support_event::permission, std::move(text)};
}

support_entry permission_question_closed(permission_kind kind) {
    return {support_event::permission,
            text_of({permission_kind_name(kind), " refused this time: the player closed the question"})};
}

} // namespace log_line

} // namespace shell
