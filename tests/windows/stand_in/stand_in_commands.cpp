#include "stand_in_commands.hpp"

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

void run(held<controller> target, const json& command) {
    const std::string op = command["op"].get<std::string>();
    webview& view = target->view();
    if (op == "message") {
        auto message = *message_of(command);
        if (is_text(command, "frame")) {
            frame* sender = view.find_frame(command["frame"].get<std::string>());
            if (sender) sender->deliver(std::move(message));
            else log("no such frame", {{"frame", command["frame"]}});
        } else {
            view.deliver(std::move(message));
        }
    } else if (op == "frame") {
        view.add_frame(command["name"].get<std::string>(), command["source"].get<std::string>(),
                       command.value("parent", std::string()));
    } else if (op == "frame_gone") {
        view.remove_frame(command["name"].get<std::string>());
    } else if (op == "process_failed") {
        const auto kind = command["kind"] == "browser" ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                          : command["kind"] == "frame" ? COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED
                                                       : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
        target->fail_process(kind);
    } else if (op == "navigate") {
        const std::string uri = command["uri"].get<std::string>();
        const bool user = command.value("user", false);
        if (is_text(command, "frame"))
            view.frame_navigate(command["frame"].get<std::string>(), uri, user);
        else
            view.page_navigate(uri, user, command.value("redirected", false));
    } else if (op == "new_window") {
        view.request_new_window(command["uri"].get<std::string>(), command.value("user", false),
                                command.value("frame", std::string()));
    } else if (op == "fail_environments") {
        current_switches().environment_failures_to_come = command["count"].get<unsigned>();
    } else if (op == "context_menu") {
        view.context_menu(command["target"].get<std::string>());
    } else if (op == "page_fullscreen") {
        view.set_page_fullscreen(command["on"].get<bool>());
    } else if (op == "page_hangs") {
        view.hang(command["report_every_ms"].get<unsigned>());
    } else if (op == "offline") {
        current_switches().offline = command["on"].get<bool>();
    } else if (op == "inspect_window") {
        // Read here, in the client's own process: Wine gives other processes no icons.
        const HWND window = GetAncestor(target->window(), GA_ROOT);
        log("window icons", {{"big", windows_checks::icon_pixels(reinterpret_cast<HICON>(
                                          SendMessageW(window, WM_GETICON, ICON_BIG, 0)))},
                             {"small", windows_checks::icon_pixels(reinterpret_cast<HICON>(
                                           SendMessageW(window, WM_GETICON, ICON_SMALL, 0)))}});
    } else if (op == "hover_link") {
        view.hover_link(command["uri"].get<std::string>());
    } else if (op == "focus_field") {
        view.focus_field(command["name"].get<std::string>());
    } else if (op == "pinch") {
        view.pinch(command["scale"].get<double>());
    } else if (op == "swipe") {
        view.swipe(command["delta"].get<int>());
    } else if (op == "permission") {
        view.request_permission(command["kind"].get<std::string>(), command.value("frame", std::string()),
                                command.value("user", true));
    } else if (op == "download") {
        view.start_download(command["uri"].get<std::string>(), command["name"].get<std::string>(),
                            command.value("content", std::string()), command.value("frame", std::string()));
    } else if (op == "page_timer") {
        view.start_timer(command["every_ms"].get<unsigned>());
    } else if (op == "hang") {
        Sleep(command["ms"].get<DWORD>());
        log("hang over");
    }
}

bool well_formed(const json& command) {
    if (!command.is_object() || !is_text(command, "op")) return false;
    const std::string op = command["op"].get<std::string>();
    if (op == "message") return message_of(command).has_value() && (!command.contains("frame") || is_text(command, "frame"));
    if (op == "frame")
        return is_text(command, "name") && is_text(command, "source") &&
               (!command.contains("parent") || is_text(command, "parent"));
    if (op == "frame_gone") return is_text(command, "name");
    if (op == "process_failed")
        return command.contains("kind") &&
               (command["kind"] == "browser" || command["kind"] == "renderer" || command["kind"] == "frame");
    const auto flag = [&command](const char* key) { return !command.contains(key) || command[key].is_boolean(); };
    const auto name = [&command](const char* key) { return !command.contains(key) || is_text(command, key); };
    if (op == "navigate") return is_text(command, "uri") && flag("user") && flag("redirected") && name("frame");
    if (op == "new_window") return is_text(command, "uri") && flag("user") && name("frame");
    if (op == "context_menu") return is_text(command, "target");
    if (op == "fail_environments")
        return command.contains("count") && command["count"].is_number_unsigned() && command["count"] <= 10;
    if (op == "page_fullscreen") return command.contains("on") && command["on"].is_boolean();
    if (op == "page_hangs")
        return command.contains("report_every_ms") && command["report_every_ms"].is_number_unsigned() &&
               command["report_every_ms"] >= 100 && command["report_every_ms"] <= 60000;
    if (op == "offline") return command.contains("on") && command["on"].is_boolean();
    if (op == "inspect_window") return true;
    if (op == "hover_link") return is_text(command, "uri");
    if (op == "focus_field") return is_text(command, "name");
    if (op == "pinch")
        return command.contains("scale") && command["scale"].is_number() && command["scale"] > 0 &&
               command["scale"] <= 10;
    if (op == "swipe") return command.contains("delta") && (command["delta"] == -1 || command["delta"] == 1);
    if (op == "permission") return is_text(command, "kind") && name("frame") && flag("user");
    if (op == "download") return is_text(command, "uri") && is_text(command, "name") && name("content") && name("frame");
    if (op == "page_timer")
        return command.contains("every_ms") && command["every_ms"].is_number_unsigned() &&
               command["every_ms"] >= 10 && command["every_ms"] <= 60000;
    if (op == "hang") return command.contains("ms") && command["ms"].is_number_unsigned() && command["ms"] <= 60000;
    return false;
}
} // namespace

BOOL accept_command(controller& target, std::string_view text) {
    json command = json::parse(text, nullptr, false);
    const bool accepted = !command.is_discarded() && well_formed(command);
    log("command", {{"text", std::string(text)}, {"accepted", accepted}});
    if (!accepted) return FALSE;
    held<controller> keep(&target);
    post([keep, command = std::move(command)] { run(keep, command); });
    return TRUE;
}

} // namespace stand_in
