#include "bridge/event_hub.hpp"

#include <algorithm>

#include "loop/backend.hpp"

namespace shell {

std::uint64_t event_hub::listen(std::string event, std::string webview_label, std::uint64_t handler,
                               std::string token) {
    std::lock_guard lock(mutex_);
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

void event_hub::emit(backend& platform, const std::string& event, const nlohmann::json& payload,
                     const std::string* target_webview) {
    std::vector<event_listener> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& l : listeners_)
            if (l.event == event && (!target_webview || l.webview_label == *target_webview)) targets.push_back(l);
    }
    for (const auto& l : targets) {
        const nlohmann::json message{
            {"event", event}, {"id", l.id}, {"handler", l.handler}, {"token", l.token}, {"payload", payload}};
        // Script runs in the top document, whichever document listened: the bundle's receiver
        // takes only its own document's token, and ignores handlers it no longer has.
        platform.run_script(l.webview_label,
                            "window.__SHELL__&&window.__SHELL__.__deliver&&window.__SHELL__.__deliver(" +
                                message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");");
    }
}

std::size_t event_hub::size() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
}

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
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
