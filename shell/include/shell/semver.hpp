#pragma once
// Semantic versions (https://semver.org/): major.minor.patch[-pre.release][+build].

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

struct semver {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // without the leading '-'
    std::string build;        // without the leading '+'

    static result<semver> parse(std::string_view text);
    std::string to_string() const;
    // Precedence as SemVer 2.0.0 section 11: build metadata is ignored.
    friend int compare(const semver& a, const semver& b);
};

} // namespace shell
