// The basic URL parser: the URL Standard's state machine, run over UTF-8 bytes.
// Every code point the machine looks at is ASCII, and every non-ASCII code point is
// percent-encoded whole, so walking the (repaired) UTF-8 byte by byte is exact.

#include <string>
#include <vector>

#include "shell/url.hpp"
#include "url/encoding.hpp"
#include "url/host.hpp"
#include "url/scheme.hpp"

namespace shell {

using namespace url_detail;

namespace {

enum class state {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

constexpr int eof = -1;

error parse_error(std::string reason) {
    return make_error(error_code::invalid_input, "invalid URL: " + std::move(reason));
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Drops leading and trailing C0 controls and spaces, and every tab and newline.
std::string preprocess(std::string_view raw) {
    const std::string repaired = repair_utf8(raw);
    std::string_view view = repaired;
    while (!view.empty() && static_cast<unsigned char>(view.front()) <= 0x20) view.remove_prefix(1);
    while (!view.empty() && static_cast<unsigned char>(view.back()) <= 0x20) view.remove_suffix(1);
    std::string out;
    out.reserve(view.size());
    for (char c : view) {
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
    return out;
}

std::vector<std::string> split_path(const std::string& serialized) {
    std::vector<std::string> segments;
    if (serialized.empty()) return segments;
    std::size_t start = 1; // a list path always begins with '/'
    while (true) {
        const std::size_t slash = serialized.find('/', start);
        segments.push_back(serialized.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return segments;
        start = slash + 1;
    }
}

} // namespace

class url_parser {
public:
    url_parser(std::string input, const url* base) : input_(std::move(input)), base_(base) {}

    result<url> run();

private:
    std::string input_;
    const url* base_;
    url url_;
    std::vector<std::string> path_; // list path; url_.path_ holds an opaque path instead
    std::string buffer_;
    std::ptrdiff_t pointer_ = 0;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;

    // The code point at the pointer; the pointer is never negative while a state runs.
    int c() const {
        const auto at = static_cast<std::size_t>(pointer_);
        return at < input_.size() ? static_cast<unsigned char>(input_[at]) : eof;
    }
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    std::string_view rest_from_pointer() const {
        const auto at = static_cast<std::size_t>(pointer_);
        return at < input_.size() ? std::string_view(input_).substr(at) : std::string_view();
    }
    bool special() const { return is_special_scheme(url_.scheme_); }
    // '/' always ends a path segment; '\' does too in special URLs.
    bool is_slash(int ch) const { return ch == '/' || (ch == '\\' && special()); }

    void copy_authority_from_base() {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
    }

    // '?' opens an empty query and '#' an empty fragment, in every state that reads them.
    bool opened_query_or_fragment(int ch, state& s) {
        if (ch == '?') {
            url_.query_ = "";
            s = state::query;
            return true;
        }
        if (ch == '#') {
            url_.fragment_ = "";
            s = state::fragment;
            return true;
        }
        return false;
    }

    void shorten_path() {
        if (url_.scheme_ == "file" && path_.size() == 1 && is_normalized_windows_drive_letter(path_[0])) return;
        if (!path_.empty()) path_.pop_back();
    }

    result<void> step(state& s);
};

result<url> url_parser::run() {
    state s = state::scheme_start;
    for (;; ++pointer_) {
        auto outcome = step(s);
        if (!outcome) return std::move(outcome).error_value();
        if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break; // EOF has been processed
    }
    if (!url_.opaque_path_) {
        url_.path_.clear();
        for (const std::string& segment : path_) url_.path_ += "/" + segment;
    }
    url_.reserialize();
    return std::move(url_);
}

result<void> url_parser::step(state& s) {
    const int ch = c();
    switch (s) {
    case state::scheme_start:
        if (ch != eof && is_ascii_alpha(static_cast<char>(ch))) {
            buffer_.push_back(ascii_lower(static_cast<char>(ch)));
            s = state::scheme;
        } else {
            s = state::no_scheme;
            --pointer_;
        }
        break;

    case state::scheme:
        if (ch != eof && (is_ascii_alpha(static_cast<char>(ch)) || is_ascii_digit(static_cast<char>(ch)) ||
                          ch == '+' || ch == '-' || ch == '.')) {
            buffer_.push_back(ascii_lower(static_cast<char>(ch)));
        } else if (ch == ':') {
            url_.scheme_ = std::move(buffer_);
            buffer_.clear();
            if (url_.scheme_ == "file") {
                s = state::file;
            } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
                s = state::special_relative_or_authority;
            } else if (special()) {
                s = state::special_authority_slashes;
            } else if (remaining().starts_with('/')) {
                s = state::path_or_authority;
                ++pointer_;
            } else {
                url_.opaque_path_ = true;
                s = state::opaque_path;
            }
        } else {
            // Not a scheme after all: start over without one.
            buffer_.clear();
            s = state::no_scheme;
            pointer_ = -1;
        }
        break;

    case state::no_scheme:
        if (base_ == nullptr || (base_->opaque_path_ && ch != '#')) {
            return parse_error(base_ == nullptr ? "relative URL without a base" : "relative URL against a base with an opaque path");
        }
        if (base_->opaque_path_) {
            url_.scheme_ = base_->scheme_;
            url_.path_ = base_->path_;
            url_.opaque_path_ = true;
            url_.query_ = base_->query_;
            url_.fragment_ = "";
            s = state::fragment;
        } else if (base_->scheme_ != "file") {
            s = state::relative;
            --pointer_;
        } else {
            s = state::file;
            --pointer_;
        }
        break;

    case state::special_relative_or_authority:
        if (ch == '/' && remaining().starts_with('/')) {
            s = state::special_authority_ignore_slashes;
            ++pointer_;
        } else {
            s = state::relative;
            --pointer_;
        }
        break;

    case state::path_or_authority:
        if (ch == '/') {
            s = state::authority;
        } else {
            s = state::path;
            --pointer_;
        }
        break;

    case state::relative:
        url_.scheme_ = base_->scheme_;
        if (is_slash(ch)) {
            s = state::relative_slash;
        } else {
            copy_authority_from_base();
            path_ = split_path(base_->path_);
            url_.query_ = base_->query_;
            if (!opened_query_or_fragment(ch, s) && ch != eof) {
                url_.query_.reset();
                shorten_path();
                s = state::path;
                --pointer_;
            }
        }
        break;

    case state::relative_slash:
        if (special() && (ch == '/' || ch == '\\')) {
            s = state::special_authority_ignore_slashes;
        } else if (ch == '/') {
            s = state::authority;
        } else {
            copy_authority_from_base();
            s = state::path;
            --pointer_;
        }
        break;

    case state::special_authority_slashes:
        s = state::special_authority_ignore_slashes;
        if (ch == '/' && remaining().starts_with('/')) ++pointer_;
        else --pointer_;
        break;

    case state::special_authority_ignore_slashes:
        if (ch != '/' && ch != '\\') {
            s = state::authority;
            --pointer_;
        }
        break;

    case state::authority:
        if (ch == '@') {
            if (at_sign_seen_) buffer_.insert(0, "%40");
            at_sign_seen_ = true;
            for (char b : buffer_) {
                if (b == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_,
                                       static_cast<unsigned char>(b), encode_set::userinfo);
            }
            buffer_.clear();
        } else if (ch == eof || ch == '/' || ch == '?' || ch == '#' || is_slash(ch)) {
            if (at_sign_seen_ && buffer_.empty()) return parse_error("credentials without a host");
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            s = state::host;
        } else {
            buffer_.push_back(static_cast<char>(ch));
        }
        break;

    case state::host:
        if (ch == ':' && !inside_brackets_) {
            if (buffer_.empty()) return parse_error("port without a host");
            auto host = parse_host(buffer_, !special());
            if (!host) return std::move(host).error_value();
            url_.host_ = std::move(host).value();
            buffer_.clear();
            s = state::port;
        } else if (ch == eof || ch == '/' || ch == '?' || ch == '#' || is_slash(ch)) {
            --pointer_;
            if (special() && buffer_.empty()) return parse_error("missing host");
            auto host = parse_host(buffer_, !special());
            if (!host) return std::move(host).error_value();
            url_.host_ = std::move(host).value();
            buffer_.clear();
            s = state::path_start;
        } else {
            if (ch == '[') inside_brackets_ = true;
            if (ch == ']') inside_brackets_ = false;
            buffer_.push_back(static_cast<char>(ch));
        }
        break;

    case state::port:
        if (ch != eof && is_ascii_digit(static_cast<char>(ch))) {
            buffer_.push_back(static_cast<char>(ch));
        } else if (ch == eof || ch == '/' || ch == '?' || ch == '#' || is_slash(ch)) {
            if (!buffer_.empty()) {
                unsigned long value = 0;
                for (char d : buffer_) {
                    value = value * 10 + static_cast<unsigned long>(d - '0');
                    if (value > 65535) return parse_error("port out of range");
                }
                const auto port = static_cast<std::uint16_t>(value);
                if (default_port(url_.scheme_) == port) url_.port_.reset();
                else url_.port_ = port;
                buffer_.clear();
            }
            s = state::path_start;
            --pointer_;
        } else {
            return parse_error("port is not a number");
        }
        break;

    case state::file:
        url_.scheme_ = "file";
        url_.host_ = "";
        if (ch == '/' || ch == '\\') {
            s = state::file_slash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            path_ = split_path(base_->path_);
            url_.query_ = base_->query_;
            if (!opened_query_or_fragment(ch, s) && ch != eof) {
                url_.query_.reset();
                if (!starts_with_windows_drive_letter(rest_from_pointer())) shorten_path();
                else path_.clear();
                s = state::path;
                --pointer_;
            }
        } else {
            s = state::path;
            --pointer_;
        }
        break;

    case state::file_slash:
        if (ch == '/' || ch == '\\') {
            s = state::file_host;
        } else {
            if (base_ != nullptr && base_->scheme_ == "file") {
                url_.host_ = base_->host_;
                const std::vector<std::string> base_path = split_path(base_->path_);
                if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_path.empty() &&
                    is_normalized_windows_drive_letter(base_path[0])) {
                    path_.push_back(base_path[0]);
                }
            }
            s = state::path;
            --pointer_;
        }
        break;

    case state::file_host:
        if (ch == eof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
            --pointer_;
            if (is_windows_drive_letter(buffer_)) {
                // "file://C:/x": the drive letter is the first path segment, not a host.
                s = state::path;
            } else if (buffer_.empty()) {
                url_.host_ = "";
                s = state::path_start;
            } else {
                auto host = parse_host(buffer_, false);
                if (!host) return std::move(host).error_value();
                url_.host_ = *host == "localhost" ? std::string() : std::move(host).value();
                buffer_.clear();
                s = state::path_start;
            }
        } else {
            buffer_.push_back(static_cast<char>(ch));
        }
        break;

    case state::path_start:
        if (special()) {
            s = state::path;
            if (ch != '/' && ch != '\\') --pointer_;
        } else if (!opened_query_or_fragment(ch, s) && ch != eof) {
            s = state::path;
            if (ch != '/') --pointer_;
        }
        break;

    case state::path:
        if (ch == eof || is_slash(ch) || ch == '?' || ch == '#') {
            const bool slash = is_slash(ch);
            if (is_double_dot_segment(buffer_)) {
                shorten_path();
                if (!slash) path_.emplace_back();
            } else if (is_single_dot_segment(buffer_) && !slash) {
                path_.emplace_back();
            } else if (!is_single_dot_segment(buffer_)) {
                if (url_.scheme_ == "file" && path_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
                path_.push_back(buffer_);
            }
            buffer_.clear();
            opened_query_or_fragment(ch, s);
        } else {
            append_percent_encoded(buffer_, static_cast<unsigned char>(ch), encode_set::path);
        }
        break;

    case state::opaque_path:
        if (!opened_query_or_fragment(ch, s) && ch != eof) {
            append_percent_encoded(url_.path_, static_cast<unsigned char>(ch), encode_set::c0_control);
        }
        break;

    case state::query:
        if (ch == '#' || ch == eof) {
            append_percent_encoded(*url_.query_, buffer_, special() ? encode_set::special_query : encode_set::query);
            buffer_.clear();
            if (ch == '#') {
                url_.fragment_ = "";
                s = state::fragment;
            }
        } else {
            buffer_.push_back(static_cast<char>(ch));
        }
        break;

    case state::fragment:
        if (ch != eof) append_percent_encoded(*url_.fragment_, static_cast<unsigned char>(ch), encode_set::fragment);
        break;
    }
    return {};
}

result<url> url::parse(std::string_view input, const url* base) {
    return url_parser(preprocess(input), base).run();
}

} // namespace shell
