#pragma once
// Event listeners registered by pages, and delivery of emitted events to them.
//
// Bounds a real game never reaches keep one page from making the host build gigabytes
// of script: names of at most 256 bytes, at most 1,000 listeners per web view (each
// holds one document at a time; its listeners go with it), and at most 1 MiB of payload
// per event, serialized once and delivered with one script per web view.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell {

class backend;

inline constexpr std::size_t max_event_name_bytes = 256;
inline constexpr std::size_t max_listeners_per_webview = 1000;
inline constexpr std::size_t max_event_payload_bytes = 1024 * 1024;

struct event_listener {
    std::uint64_t id = 0;
    std::string event;
    std::string webview_label;
    std::uint64_t handler = 0;  // the page's callback number
    std::string token;          // names the registering document; the page's receiver checks it
};

class event_hub {
public:
    // Registers a listener of a web view's page; returns its id, or an error when the web
    // view has its fill of listeners.
    result<std::uint64_t> listen(std::string event, std::string webview_label, std::uint64_t handler,
                                 std::string token = {});
    // Removes a listener; false when there was none under that id for that event.
    bool unlisten(const std::string& event, std::uint64_t id);
    // A new document in the web view: its old listeners went with the old page.
    void forget_webview(const std::string& webview_label);
    // Delivers an event to every listener (of `target_webview` only, when given); an
    // error, and nothing delivered, when the payload is over the bound.
    result<void> emit(backend& platform, const std::string& event, const nlohmann::json& payload,
                      const std::string* target_webview = nullptr);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::vector<event_listener> listeners_;
};

// Event names: 1 to 256 letters, digits, '-', '/', ':' and '_', as pages name them.
bool is_valid_event_name(std::string_view name);
// Document tokens: 1 to 64 letters and digits.
bool is_valid_document_token(std::string_view token);

} // namespace shell
