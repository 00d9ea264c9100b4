#pragma once
// URL parsing as the WHATWG URL Standard defines it: special and non-special schemes,
// IPv4/IPv6/domain/opaque hosts, percent-encoding, dot segments, relative resolution,
// serialization and origins. Internationalized domains are mapped for a subset of
// Unicode (Latin-1 and Latin Extended-A, basic Greek and Cyrillic, kana, CJK ideographs,
// Hangul syllables, full-width forms); a domain outside it fails with an error whose
// message starts with url_unsupported_domain_error rather than being mapped wrongly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

inline constexpr std::string_view url_unsupported_domain_error = "unsupported internationalized domain name";

class url {
public:
    // Parses `input` as an absolute URL, or relative to `base` when given.
    static result<url> parse(std::string_view input, const url* base = nullptr);

    const std::string& href() const { return href_; }          // the serialization
    std::string protocol() const;                               // "https:"
    const std::string& scheme() const { return scheme_; }       // "https"
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    const std::optional<std::string>& host() const { return host_; }  // serialized host, IPv6 in brackets; null when absent
    std::string hostname() const { return host_.value_or(""); }
    std::optional<std::uint16_t> port() const { return port_; } // null when default or absent
    std::string port_text() const;                              // "" when null
    std::string host_and_port() const;                          // "host" or "host:port"
    const std::string& pathname() const { return path_; }
    std::string search() const;                                 // "" or "?query"
    std::string hash() const;                                   // "" or "#fragment"
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }
    bool is_special() const;
    bool has_opaque_path() const { return opaque_path_; }

    // ASCII serialization of the origin: "https://host[:port]" for http(s)/ws(s)/ftp
    // (blob: takes its inner URL's origin), "null" for opaque origins.
    std::string origin() const;
    // True when both URLs share scheme, host and port (the tuple origin), never for opaque origins.
    bool same_origin(const url& other) const;

    friend bool operator==(const url& a, const url& b) { return a.href_ == b.href_; }

private:
    friend class url_parser;
    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<std::string> host_;
    std::optional<std::uint16_t> port_;
    std::string path_;
    bool opaque_path_ = false;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
    std::string href_;
    void reserialize();
};

} // namespace shell
