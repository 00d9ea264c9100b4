#include "page_policy/download_policy.hpp"

#include <array>
#include <cctype>
#include <optional>

namespace shell {

namespace {
constexpr std::size_t longest_name = 200;
constexpr std::size_t longest_extension = 20;
constexpr std::string_view fallback_name = "download";
constexpr unsigned most_copies = 9999;

// The value of one `KEY="value"` line, with the file's backslash escapes undone; nothing
// when the line is another key or not in that form.
std::optional<std::string> value_of(std::string_view line, std::string_view key) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(key)) return std::nullopt;
    line.remove_prefix(key.size());
    if (!line.starts_with("=\"")) return std::nullopt;
    line.remove_prefix(2);
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') return value;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    return std::nullopt;  // never closed
}

// The length of the valid UTF-8 sequence at `text[at]`, or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned min = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) length = 2, min = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, min = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, min = 0x10000;
    else return 0;
    if (at + length > text.size()) return 0;
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool is_windows_device(std::string_view name) {
    const auto stem = name.substr(0, name.find('.'));
    std::string upper;
    for (const char c : stem) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == device) return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

void trim(std::string& name) {
    const auto is_trimmed = [](char c) { return c == '.' || c == ' '; };
    std::size_t start = 0;
    while (start < name.size() && is_trimmed(name[start])) ++start;
    std::size_t end = name.size();
    while (end > start && is_trimmed(name[end - 1])) --end;
    name = name.substr(start, end - start);
}

// Where the extension begins ("name.ext" -> 4; "a.tar.gz" -> 1), or the size for none.
std::size_t extension_start(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > longest_extension) return name.size();
    const auto stem = name.substr(0, dot);
    if (stem.size() > 4 && (stem.ends_with(".tar") || stem.ends_with(".TAR"))) return dot - 4;
    return dot;
}

// At most `size` bytes of `text`, not ending inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t size) {
    if (text.size() <= size) return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    return text.substr(0, size);
}
} // namespace

std::string downloads_folder_from_user_dirs(std::string_view user_dirs, std::string_view home) {
    std::string home_folder(home);
    while (home_folder.size() > 1 && home_folder.back() == '/') home_folder.pop_back();
    const std::string fallback = home_folder + (home_folder == "/" ? "Downloads" : "/Downloads");
    std::optional<std::string> value;
    while (!user_dirs.empty()) {
        const auto end = user_dirs.find('\n');
        const auto line = user_dirs.substr(0, end);
        user_dirs = end == std::string_view::npos ? std::string_view{} : user_dirs.substr(end + 1);
        if (auto found = value_of(line, "XDG_DOWNLOAD_DIR")) value = std::move(found);  // the last one counts
    }
    if (!value) return fallback;
    std::string folder;
    if (value->starts_with("$HOME/") || *value == "$HOME")
        folder = home_folder + value->substr(5);
    else if (value->starts_with("/"))
        folder = *value;
    else
        return fallback;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder == home_folder || folder.empty()) return fallback;
    return folder;
}

std::string safe_download_name(std::string_view suggested) {
    const auto last_separator = suggested.find_last_of("/\\");
    if (last_separator != std::string_view::npos) suggested.remove_prefix(last_separator + 1);
    std::string name;
    for (std::size_t i = 0; i < suggested.size();) {
        const unsigned char c = static_cast<unsigned char>(suggested[i]);
        const std::size_t length = utf8_length(suggested, i);
        if (length == 0) {
            name += '_';
            ++i;
            continue;
        }
        if (length == 1) {
            if (c < 0x20 || c == 0x7F) {
                ++i;
                continue;
            }
            name += std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos
                        ? '_'
                        : static_cast<char>(c);
        } else {
            name.append(suggested.substr(i, length));
        }
        i += length;
    }
    trim(name);
    if (name.size() > longest_name) {
        const auto ext = extension_start(name);
        const std::string extension = name.substr(ext);
        name = std::string(utf8_prefix(name.substr(0, ext), longest_name - extension.size())) + extension;
        trim(name);
    }
    if (name.empty()) return std::string(fallback_name);
    if (is_windows_device(name)) name.insert(0, "_");
    return name;
}

std::optional<std::string> unused_download_name(std::string_view name,
                                               const std::function<bool(std::string_view)>& taken) {
    if (!taken(name)) return std::string(name);
    const auto ext = extension_start(name);
    const auto stem = name.substr(0, ext);
    const auto extension = name.substr(ext);
    for (unsigned n = 2; n <= most_copies; ++n) {
        std::string candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
        if (!taken(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string folded_download_name(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            folded += static_cast<char>(std::tolower(c));
            continue;
        }
        if (utf8_length(name, i) != 2) {
            folded += name[i];
            continue;
        }
        // Two-byte letters: U+00C0-U+00DE (but U+00D7 ×), U+0391-U+03AB, U+0400-U+042F.
        unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
        if ((code >= 0xC0 && code <= 0xDE && code != 0xD7) || (code >= 0x391 && code <= 0x3AB && code != 0x3A2))
            code += 0x20;
        else if (code >= 0x410 && code <= 0x42F)
            code += 0x20;
        else if (code >= 0x400 && code <= 0x40F)
            code += 0x50;
        folded += static_cast<char>(0xC0 | (code >> 6));
        folded += static_cast<char>(0x80 | (code & 0x3F));
        ++i;
    }
    return folded;
}

std::string download_names_in_flight::key(std::string_view name) const {
    return compare_ == name_case::ignored ? folded_download_name(name) : std::string(name);
}

bool download_names_in_flight::holds(std::string_view name) const { return names_.contains(key(name)); }
void download_names_in_flight::hold(std::string_view name) { names_.insert(key(name)); }
void download_names_in_flight::release(std::string_view name) { names_.erase(key(name)); }

std::string name_before_engine_copy_number(std::string_view proposed,
                                           const std::function<bool(std::string_view)>& taken_in_engine_folder) {
    const auto ext = extension_start(proposed);
    const auto stem = proposed.substr(0, ext);
    if (!stem.ends_with(")")) return std::string(proposed);
    const auto open = stem.rfind(" (");
    if (open == std::string_view::npos || open == 0) return std::string(proposed);
    const auto number = stem.substr(open + 2, stem.size() - open - 3);
    if (number.empty() || number.size() > 4 || number.front() == '0') return std::string(proposed);
    for (const char c : number)
        if (c < '0' || c > '9') return std::string(proposed);
    std::string original = std::string(stem.substr(0, open)) + std::string(proposed.substr(ext));
    return taken_in_engine_folder(original) ? original : std::string(proposed);
}

bool download_allowed(const download_starter& starter, const url& game_site) {
    if (starter.top_document) return true;
    std::string origin(starter.frame_origin);
    if (origin.empty()) {
        const auto address = url::parse(starter.address);
        if (!address) return false;
        origin = address->origin();
    }
    return origin != "null" && origin == game_site.origin();
}

bool made_by_another_site(std::string_view address, const url& game_site) {
    const auto parsed = url::parse(address);
    if (!parsed || parsed->scheme() != "blob") return false;
    return parsed->origin() != game_site.origin();
}

} // namespace shell
