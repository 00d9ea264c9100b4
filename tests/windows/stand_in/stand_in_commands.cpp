#include "stand_in_commands.hpp"

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/icon_pixels.hpp"

#include "stand_in_controller.hpp"
#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_switches.hpp"

namespace stand_in {

namespace {
using nlohmann::json;

bool is_text(const json& command, const char* key) { return command.contains(key) && command[key].is_string(); }

// The message's sender and body, or nothing when the command does not describe one.
std::optional<page_message> message_of(const json& command) {
    page_message message;
    if (!command.contains("source") || command["source"].is_null())
        message.source.reset();
    else if (command["source"].is_string())
        message.source = command["source"].get<std::string>();
    else
        return std::nullopt;
    if (is_text(command, "text")) {
        message.body = command["text"].get<std::string>();
    } else if (is_text(command, "json")) {
        message.body = command["json"].get<std::string>();
        message.is_string = false;
    } else {
        return std::nullopt;
    }
    return message;
}

// Checks for a command's fields: a required or optional string or flag, a whole number in
// a range.
bool optional_text(const json& command, const char* key) { return !command.contains(key) || is_text(command, key); }
bool is_flag(const json& command, const char* key) { return command.contains(key) && command[key].is_boolean(); }
bool optional_flag(const json& command, const char* key) { return !command.contains(key) || is_flag(command, key); }
bool whole_number(const json& command, const char* key, std::uint64_t low, std::uint64_t high) {
    if (!command.contains(key) || !command[key].is_number_unsigned()) return false;
    const auto value = command[key].get<std::uint64_t>();
    return value >= low && value <= high;
}
std::string text_or_empty(const json& command, const char* key) { return command.value(key, std::string()); }

// Each command: its op, whether a command of it is complete, and what it does (run only
// on a complete one).
struct command_kind {
    std::string_view op;
    bool (*well_formed)(const json& command);
    void (*run)(controller& target, const json& command);
};

const command_kind command_kinds[] = {
    {"message", [](const json& c) { return message_of(c).has_value() && optional_text(c, "frame"); },
     [](controller& target, const json& c) {
         auto message = *message_of(c);
         if (!is_text(c, "frame")) {
             target.view().deliver(std::move(message));
         } else if (frame* sender = target.view().find_frame(c["frame"].get<std::string>())) {
             sender->deliver(std::move(message));
         } else {
             log("no such frame", {{"frame", c["frame"]}});
         }
     }},
    {"frame", [](const json& c) { return is_text(c, "name") && is_text(c, "source") && optional_text(c, "parent"); },
     [](controller& target, const json& c) {
         target.view().add_frame(c["name"].get<std::string>(), c["source"].get<std::string>(),
                                 text_or_empty(c, "parent"));
     }},
    {"frame_gone", [](const json& c) { return is_text(c, "name"); },
     [](controller& target, const json& c) { target.view().remove_frame(c["name"].get<std::string>()); }},
    {"process_failed",
     [](const json& c) {
         // "reason": "out of memory" ends a renderer for its memory.
         return c.contains("kind") && (c["kind"] == "browser" || c["kind"] == "renderer" || c["kind"] == "frame") &&
                (!c.contains("reason") || (c["kind"] == "renderer" && c["reason"] == "out of memory"));
     },
     [](controller& target, const json& c) {
         target.fail_process(c["kind"] == "browser" ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                             : c["kind"] == "frame"  ? COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED
                                                     : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                             c.contains("reason") ? COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY
                                                  : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
     }},
    {"navigate",
     [](const json& c) {
         return is_text(c, "uri") && optional_flag(c, "user") && optional_flag(c, "redirected") &&
                optional_text(c, "frame");
     },
     [](controller& target, const json& c) {
         const std::string uri = c["uri"].get<std::string>();
         const bool user = c.value("user", false);
         if (is_text(c, "frame"))
             target.view().frame_navigate(c["frame"].get<std::string>(), uri, user);
         else
             target.view().page_navigate(uri, user, c.value("redirected", false));
     }},
    {"new_window",
     [](const json& c) { return is_text(c, "uri") && optional_flag(c, "user") && optional_text(c, "frame"); },
     [](controller& target, const json& c) {
         target.view().request_new_window(c["uri"].get<std::string>(), c.value("user", false),
                                          text_or_empty(c, "frame"));
     }},
    {"fail_environments", [](const json& c) { return whole_number(c, "count", 0, 10); },
     [](controller&, const json& c) { current_switches().environment_failures_to_come = c["count"].get<unsigned>(); }},
    {"browser_exit",
     [](const json& c) {
         return whole_number(c, "ms", 0, 60000) && optional_flag(c, "event") && optional_flag(c, "first");
     },
     [](controller&, const json& c) {
         current_switches().browser_exit_ms = c["ms"].get<unsigned>();
         current_switches().browser_exit_event = c.value("event", true);
         current_switches().browser_exit_first = c.value("first", false);
     }},
    {"slow_server", [](const json& c) { return whole_number(c, "ms", 0, 60000); },
     [](controller&, const json& c) { current_switches().slow_server_ms = c["ms"].get<unsigned>(); }},
    {"context_menu", [](const json& c) { return is_text(c, "target"); },
     [](controller& target, const json& c) { target.view().context_menu(c["target"].get<std::string>()); }},
    {"page_fullscreen", [](const json& c) { return is_flag(c, "on"); },
     [](controller& target, const json& c) { target.view().set_page_fullscreen(c["on"].get<bool>()); }},
    {"page_hangs", [](const json& c) { return whole_number(c, "report_every_ms", 100, 60000); },
     [](controller& target, const json& c) { target.view().hang(c["report_every_ms"].get<unsigned>()); }},
    {"offline", [](const json& c) { return is_flag(c, "on"); },
     [](controller&, const json& c) { current_switches().offline = c["on"].get<bool>(); }},
    {"inspect_window", [](const json&) { return true; },
     [](controller& target, const json&) {
         // Read here, in the client's own process: Wine gives other processes no icons.
         const HWND window = GetAncestor(target.window(), GA_ROOT);
         const auto icon = [window](WPARAM size) {
             return windows_checks::icon_pixels(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, size, 0)));
         };
         log("window icons", {{"big", icon(ICON_BIG)}, {"small", icon(ICON_SMALL)}});
     }},
    {"hover_link", [](const json& c) { return is_text(c, "uri"); },
     [](controller& target, const json& c) { target.view().hover_link(c["uri"].get<std::string>()); }},
    {"focus_field", [](const json& c) { return is_text(c, "name"); },
     [](controller& target, const json& c) { target.view().focus_field(c["name"].get<std::string>()); }},
    {"pinch",
     [](const json& c) { return c.contains("scale") && c["scale"].is_number() && c["scale"] > 0 && c["scale"] <= 10; },
     [](controller& target, const json& c) { target.view().pinch(c["scale"].get<double>()); }},
    {"page_history",
     [](const json& c) { return c.contains("delta") && (c["delta"] == -1 || c["delta"] == 1) && optional_flag(c, "user"); },
     [](controller& target, const json& c) {
         target.view().page_history_step(c["delta"].get<int>(), c.value("user", false));
     }},
    {"ctrl_wheel", [](const json& c) { return c.contains("delta") && (c["delta"] == -1 || c["delta"] == 1); },
     [](controller& target, const json& c) { target.ctrl_wheel(c["delta"].get<int>()); }},
    {"swipe", [](const json& c) { return c.contains("delta") && (c["delta"] == -1 || c["delta"] == 1); },
     [](controller& target, const json& c) { target.view().swipe(c["delta"].get<int>()); }},
    {"permission",
     [](const json& c) { return is_text(c, "kind") && optional_text(c, "frame") && optional_flag(c, "user"); },
     [](controller& target, const json& c) {
         target.view().request_permission(c["kind"].get<std::string>(), text_or_empty(c, "frame"),
                                          c.value("user", true));
     }},
    {"read_permission",
     [](const json& c) { return is_text(c, "kind") && optional_text(c, "frame") && optional_flag(c, "query"); },
     [](controller& target, const json& c) {
         target.view().read_permission(c["kind"].get<std::string>(), text_or_empty(c, "frame"),
                                       c.value("query", false));
     }},
    {"download",
     [](const json& c) {
         return is_text(c, "uri") && is_text(c, "name") && optional_text(c, "content") && optional_text(c, "frame") &&
                optional_flag(c, "hold") && optional_flag(c, "network_fails");
     },
     [](controller& target, const json& c) {
         target.view().start_download(c["uri"].get<std::string>(), c["name"].get<std::string>(),
                                      text_or_empty(c, "content"), text_or_empty(c, "frame"), c.value("hold", false),
                                      c.value("network_fails", false));
     }},
    {"finish_downloads", [](const json&) { return true; },
     [](controller& target, const json&) { target.view().finish_held_downloads(); }},
    {"page_timer", [](const json& c) { return whole_number(c, "every_ms", 10, 60000); },
     [](controller& target, const json& c) { target.view().start_timer(c["every_ms"].get<unsigned>()); }},
    {"hang", [](const json& c) { return whole_number(c, "ms", 0, 60000); },
     [](controller&, const json& c) {
         Sleep(c["ms"].get<DWORD>());
         log("hang over");
     }},
};

// The command's kind when the command is complete, else nothing.
const command_kind* kind_of(const json& command) {
    if (!command.is_object() || !is_text(command, "op")) return nullptr;
    const std::string op = command["op"].get<std::string>();
    for (const auto& kind : command_kinds)
        if (kind.op == op) return kind.well_formed(command) ? &kind : nullptr;
    return nullptr;
}
} // namespace

BOOL accept_command(controller& target, std::string_view text) {
    json command = json::parse(text, nullptr, false);
    const command_kind* kind = command.is_discarded() ? nullptr : kind_of(command);
    log("command", {{"text", std::string(text)}, {"accepted", kind != nullptr}});
    if (!kind) return FALSE;
    held<controller> keep(&target);
    post([keep, kind, command = std::move(command)] { kind->run(*keep, command); });
    return TRUE;
}

} // namespace stand_in
