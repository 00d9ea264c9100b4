#pragma once
// Event listeners registered by pages, and delivery of emitted events to them.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

class backend;

struct event_listener {
    std::uint64_t id = 0;
    std::string event;
    std::string webview_label;
    std::uint64_t handler = 0;  // the page's callback number
    std::string token;          // names the registering document; the page's receiver checks it
};

class event_hub {
public:
    // Registers a listener of a web view's page; returns its id.
    std::uint64_t listen(std::string event, std::string webview_label, std::uint64_t handler, std::string token = {});
    // Removes a listener; false when there was none under that id for that event.
    bool unlisten(const std::string& event, std::uint64_t id);
    // A new document in the web view: its old listeners went with the old page.
    void forget_webview(const std::string& webview_label);
    // Delivers an event to every listener (of `target_webview` only, when given).
    void emit(backend& platform, const std::string& event, const nlohmann::json& payload,
              const std::string* target_webview = nullptr);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::vector<event_listener> listeners_;
};

// Event names: letters, digits, '-', '/', ':' and '_', as pages name them.
bool is_valid_event_name(std::string_view name);
// Document tokens: 1 to 64 letters and digits.
bool is_valid_document_token(std::string_view token);

} // namespace shell
