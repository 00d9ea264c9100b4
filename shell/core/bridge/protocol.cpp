#include "bridge/protocol.hpp"

#include "bridge/lone_surrogates.hpp"

namespace shell::bridge {

namespace {
std::optional<std::uint64_t> read_id(const nlohmann::json& message) {
    if (!message.is_object()) return std::nullopt;
    const auto it = message.find("id");
    if (it == message.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

std::string dump(const nlohmann::json& value) {
    // Replace, never throw, on text that is not valid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

std::string oversize_reason(std::size_t bytes, bool at_least) {
    return "message of " + std::string(at_least ? "at least " : "") + std::to_string(bytes) +
           " bytes exceeds the limit of " + std::to_string(max_message_bytes);
}

std::variant<call, malformed> parse_call(std::string_view text) {
    if (text.size() > max_message_bytes) return malformed{std::nullopt, oversize_reason(text.size(), false)};
    // The replacement is as long as what it replaces, so the limit above still holds.
    const auto repaired = with_lone_surrogates_replaced(text);
    const std::string_view body = repaired ? std::string_view(*repaired) : text;
    // The parser keeps its own stack, so it survives any depth; the callback drops each
    // array or object past the limit unbuilt (the rest of the call stays, for its id).
    bool too_deep = false;
    const auto depth_guard = [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using event_t = nlohmann::json::parse_event_t;
        if ((event != event_t::object_start && event != event_t::array_start) || depth < max_nesting_depth) return true;
        too_deep = true;
        return false;
    };
    nlohmann::json message = nlohmann::json::parse(body, depth_guard, false);
    if (too_deep) {
        // For the id, a second pass that keeps only the call's top-level scalars.
        const auto top_level_only = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            using event_t = nlohmann::json::parse_event_t;
            return depth == 0 || (event != event_t::object_start && event != event_t::array_start);
        };
        const nlohmann::json shallow = nlohmann::json::parse(body, top_level_only, false);
        return malformed{shallow.is_discarded() ? std::nullopt : read_id(shallow),
                         "message has nesting deeper than " + std::to_string(max_nesting_depth) + " levels"};
    }
    if (message.is_discarded()) return malformed{std::nullopt, "message is not valid JSON"};
    if (!message.is_object()) return malformed{std::nullopt, "message is not a JSON object"};
    const auto id = read_id(message);
    if (!id) return malformed{std::nullopt, "message has no non-negative integer \"id\""};
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return malformed{id, "message has no string \"cmd\""};
    call parsed{*id, cmd->get<std::string>(), nullptr};
    if (const auto args = message.find("args"); args != message.end()) parsed.args = std::move(*args);
    return parsed;
}

std::string success_answer(std::optional<std::uint64_t> id, const nlohmann::json& result) {
    nlohmann::json answer{{"id", id ? nlohmann::json(*id) : nlohmann::json(nullptr)}, {"ok", true}, {"result", result}};
    return dump(answer);
}

std::string error_answer(std::optional<std::uint64_t> id, std::string_view message) {
    nlohmann::json answer{{"id", id ? nlohmann::json(*id) : nlohmann::json(nullptr)},
                          {"ok", false},
                          {"error", std::string(message)}};
    return dump(answer);
}

std::string malformed_answer(const malformed& call) { return error_answer(call.id, "malformed call: " + call.reason); }

} // namespace shell::bridge
