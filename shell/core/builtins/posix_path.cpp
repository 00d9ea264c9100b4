/*
 * Works on paths purely as text with '/' as the separator. join glues its parts together and
 * leaves the cleaning to normalize; resolve picks the parts that count and hands them to join.
 * basename and dirname cut at the last separator after dropping trailing ones, and extname works
 * on what basename returns.
 */
#include "builtins/posix_path.hpp"

namespace shell::posix_path {

namespace {
// Empty segments are dropped, so "a//b/" gives "a" and "b". The views point into path and must not
// outlive its text.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < path.size()) {
        // find gives npos after the last separator; the minimum turns that into the end of the
        // text.
        const auto end = std::min(path.find('/', at), path.size());
        if (end > at) out.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The path without trailing separators; a path of separators only keeps one.
std::string_view trim_trailing(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}
} // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> kept;
    for (const auto segment : segments(path)) {
        if (segment == ".") continue;
        if (segment == "..") {
            // A kept ".." cannot be cancelled by another: "../../a" stays as it is, while
            // "/a/./b/../c/" becomes "/a/c/" and "/../x" becomes "/x".
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(segment);  // nothing left to go up from in a relative path
            continue;                     // above the root is the root
        }
        kept.push_back(segment);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '/';
        out += kept[i];
    }
    // Reached when a relative path cancels out: "a/.." gives "." and "a/../" gives "./".
    if (out.empty()) return trailing ? "./" : ".";
    if (trailing && out.back() != '/') out += '/';
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        // A later absolute part does not restart the path: "/a" and "/b" join to "/a//b", which
        // normalizes to "/a/b".
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize(joined);
}

result<std::string> resolve(const std::vector<std::string>& parts) {
    // Walks back to the last absolute part, and start ends one past its index. For "/a", "/b", "c"
    // it stops at 2, so the tail is "/b", "c" and the result "/b/c".
    std::size_t start = parts.size();
    while (start > 0 && !is_absolute(parts[start - 1])) --start;
    if (start == 0)
        return make_error(error_code::invalid_input, "no absolute path to resolve against");
    const std::vector<std::string> tail(parts.begin() + static_cast<std::ptrdiff_t>(start - 1), parts.end());
    auto out = join(tail);
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string basename(std::string_view path, std::string_view ext) {
    const auto trimmed = trim_trailing(path);
    if (trimmed == "/") return "";
    const auto slash = trimmed.rfind('/');
    std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    // The name must be longer than ext, so ".txt" with ext ".txt" stays whole instead of becoming
    // empty.
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.remove_suffix(ext.size());
    return std::string(name);
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    const auto trimmed = trim_trailing(path);
    if (trimmed == "/") return "/";
    const auto slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) return ".";
    // The cut keeps the separator so that "/a" yields "/" and not an empty string; trimming then
    // turns "a//" from "a//b" into "a".
    const auto parent = trim_trailing(trimmed.substr(0, slash + 1));
    return std::string(parent);
}

std::string extname(std::string_view path) {
    const auto name = basename(path);
    // "." and ".." name directories, not extensions.
    if (name.find_first_not_of('.') == std::string::npos) return "";
    const auto dot = name.rfind('.');
    // A leading dot marks no extension: ".profile" gives "", "a.tar.gz" gives ".gz" and "a." gives
    // ".".
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

} // namespace shell::posix_path
