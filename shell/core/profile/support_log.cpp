#include "profile/support_log.hpp"

#include <ctime>
#include <memory>
#include <mutex>

#include "profile/profile_files.hpp"
#include "profile/support_log_events.hpp"
#include "shell/url.hpp"

namespace shell {

namespace {
constexpr std::size_t longest_text = 2000;
} // namespace

std::string xdg_state_folder(std::string_view xdg_state_home, std::string_view home, std::string_view identifier) {
    std::string base;
    if (xdg_state_home.starts_with("/"))
        base = xdg_state_home;
    else
        base = std::string(home) + (home.ends_with("/") ? "" : "/") + ".local/state";
    if (!base.ends_with("/")) base += '/';
    return base + std::string(identifier);
}

std::string address_for_log(std::string_view address) {
    if (const auto parsed = url::parse(address)) {
        // An opaque path (data:, javascript:) is the content itself: only its scheme shows,
        // but for about:, whose path is the engine's own page name.
        if (parsed->has_opaque_path())
            return parsed->protocol() + (parsed->scheme() == "about" ? parsed->pathname() : "");
        return parsed->protocol() + (parsed->host() ? "//" + parsed->host_and_port() : "") + parsed->pathname();
    }
    auto cut = address.substr(0, address.find_first_of("?#"));
    const auto at = cut.rfind('@');
    if (at != std::string_view::npos) cut.remove_prefix(at + 1);
    return std::string(cut);
}

std::string support_log_line(std::chrono::system_clock::time_point when, std::string_view event,
                             std::string_view text) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = stamp;
    line += ' ';
    line += event;
    if (!text.empty()) {
        line += ' ';
        const bool cut = text.size() > longest_text;
        if (cut) {
            // Not inside a UTF-8 sequence.
            std::size_t size = longest_text;
            while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
            text = text.substr(0, size);
        }
        for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        if (cut) line += "…";
    }
    line += '\n';
    return line;
}

support_log::support_log(native_path folder, std::uint64_t limit)
    : file_(path_in(folder, support_log_name)), older_(path_in(folder, older_support_log_name)), limit_(limit) {}

result<void> support_log::write(std::string_view event, std::string_view text,
                                std::chrono::system_clock::time_point when) {
    const auto line = support_log_line(when, event, text);
    const auto size = file_size(file_);
    if (size && *size > 0 && *size + line.size() > limit_) {
        auto moved = move_replacing(file_, older_);
        if (!moved) return moved;
    }
    return append_to_file(file_, line);
}

namespace {
std::mutex process_log_mutex;
std::unique_ptr<support_log> process_log;
} // namespace

result<void> open_support_log(const native_path& folder) {
#ifdef _WIN32
    constexpr auto access = folder_access::inherited;
#else
    constexpr auto access = folder_access::owner_only;
#endif
    auto prepared = prepare_profile_folder(folder, "folder for the support log", access, unchangeable_entries::leave);
    if (!prepared) return prepared.error_value();
    const std::lock_guard lock(process_log_mutex);
    process_log = std::make_unique<support_log>(folder);
    return {};
}

void close_support_log() {
    const std::lock_guard lock(process_log_mutex);
    process_log.reset();
}

bool support_log_is_open() {
    const std::lock_guard lock(process_log_mutex);
    return process_log != nullptr;
}

void log_event(const support_entry& entry) {
    const std::lock_guard lock(process_log_mutex);
    // A log that cannot be written loses the line; it never stops the client.
    if (process_log) (void)process_log->write(support_event_name(entry.event), entry.text);
}

} // namespace shell
