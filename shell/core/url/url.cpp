#include "shell/url.hpp"

#include <tuple>

#include "url/scheme.hpp"

namespace shell {

namespace {

struct tuple_origin {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;
    friend bool operator==(const tuple_origin&, const tuple_origin&) = default;
};

// The origin as a (scheme, host, port) tuple, or nullopt for an opaque origin.
std::optional<tuple_origin> origin_of(const url& u) {
    const std::string& scheme = u.scheme();
    if (scheme == "blob") {
        // A blob URL's origin is that of the URL it wraps, when that is a web URL.
        auto inner = url::parse(u.pathname());
        if (!inner || (inner->scheme() != "http" && inner->scheme() != "https")) return std::nullopt;
        return origin_of(*inner);
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
        return tuple_origin{scheme, u.host().value_or(""), u.port()};
    }
    return std::nullopt; // file: and every other scheme: an opaque origin
}

} // namespace

std::string url::protocol() const { return scheme_ + ":"; }

std::string url::port_text() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string url::host_and_port() const {
    std::string out = host_.value_or("");
    if (port_) out += ":" + std::to_string(*port_);
    return out;
}

std::string url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }

std::string url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string(); }

bool url::is_special() const { return url_detail::is_special_scheme(scheme_); }

std::string url::origin() const {
    const auto origin = origin_of(*this);
    if (!origin) return "null";
    std::string out = origin->scheme + "://" + origin->host;
    if (origin->port) out += ":" + std::to_string(*origin->port);
    return out;
}

bool url::same_origin(const url& other) const {
    const auto mine = origin_of(*this);
    return mine && mine == origin_of(other);
}

void url::reserialize() {
    href_ = scheme_ + ":";
    if (host_) {
        href_ += "//";
        if (!username_.empty() || !password_.empty()) {
            href_ += username_;
            if (!password_.empty()) href_ += ":" + password_;
            href_ += "@";
        }
        href_ += *host_;
        if (port_) href_ += ":" + std::to_string(*port_);
    } else if (!opaque_path_ && path_.starts_with("//")) {
        // Keeps "//" at the start of a host-less path from reading as an authority.
        href_ += "/.";
    }
    href_ += path_;
    if (query_) href_ += "?" + *query_;
    if (fragment_) href_ += "#" + *fragment_;
}

} // namespace shell
