#include "bridge/event_hub.hpp"

#include <algorithm>
#include <utility>

#include "loop/backend.hpp"

namespace shell {

namespace {
using nlohmann::json;

// Replace, never throw, on text that is not valid UTF-8; ASCII only, so the script's
// text needs no care about line separators.
std::string serialized(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }
} // namespace

result<std::uint64_t> event_hub::listen(std::string event, std::string webview_label, std::uint64_t handler,
                                        std::string token) {
    std::lock_guard lock(mutex_);
    const auto held = std::count_if(listeners_.begin(), listeners_.end(),
                                    [&](const event_listener& l) { return l.webview_label == webview_label; });
    if (static_cast<std::size_t>(held) >= max_listeners_per_webview)
        return make_error(error_code::invalid_input, "the web view \"" + webview_label + "\" already has " +
                                                         std::to_string(max_listeners_per_webview) +
                                                         " event listeners, the most it may have");
    const auto id = next_id_++;
    listeners_.push_back({id, std::move(event), std::move(webview_label), handler, std::move(token)});
    return id;
}

bool event_hub::unlisten(const std::string& event, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto before = listeners_.size();
    std::erase_if(listeners_, [&](const event_listener& l) { return l.id == id && l.event == event; });
    return listeners_.size() != before;
}

void event_hub::forget_webview(const std::string& webview_label) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const event_listener& l) { return l.webview_label == webview_label; });
}

result<void> event_hub::emit(backend& platform, const std::string& event, const json& payload,
                             const std::string* target_webview) {
    // The payload travels as JSON text that the page parses, so every key, "__proto__"
    // too, arrives as data rather than as object-literal syntax.
    const auto payload_text = serialized(payload);
    if (payload_text.size() > max_event_payload_bytes)
        return make_error(error_code::invalid_input, "the payload of " + std::to_string(payload_text.size()) +
                                                         " bytes exceeds the limit of " +
                                                         std::to_string(max_event_payload_bytes) + " bytes");
    // Web view -> its listeners' [id, handler, token], in the order they listened.
    std::vector<std::pair<std::string, json>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& l : listeners_) {
            if (l.event != event || (target_webview && l.webview_label != *target_webview)) continue;
            auto it = std::find_if(targets.begin(), targets.end(),
                                   [&](const auto& target) { return target.first == l.webview_label; });
            if (it == targets.end()) it = targets.insert(targets.end(), {l.webview_label, json::array()});
            it->second.push_back(json::array({l.id, l.handler, l.token}));
        }
    }
    if (targets.empty()) return {};
    const auto payload_literal = serialized(json(payload_text));
    for (const auto& [webview, listeners] : targets) {
        // Script runs in the top document: the bundle's receiver takes only its own
        // document's token, and ignores handlers it no longer has.
        platform.run_script(webview, "window.__SHELL__&&window.__SHELL__.__deliver&&window.__SHELL__.__deliver(" +
                                         serialized(json(event)) + "," + payload_literal + "," +
                                         serialized(listeners) + ");");
    }
    return {};
}

std::size_t event_hub::size() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
}

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && name.size() <= max_event_name_bytes && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

bool is_valid_document_token(std::string_view token) {
    return !token.empty() && token.size() <= 64 && std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

} // namespace shell
