#pragma once
// The subset of the UTS #46 IDNA mapping table that the domain mapper supports.

#include <cstdint>
#include <span>

namespace shell::url_detail {

enum class idna_kind : std::uint8_t {
    ignored,          // removed from the domain
    disallowed,       // makes the domain invalid
    mapped,           // replaced: by code point + delta, or by the UTF-8 text in `mapping`
    mapped_elsewhere, // mapped to something outside the subset; never valid in a Punycode label
};

// Code points first, first + step, ... up to last.
struct idna_valid_range {
    char32_t first;
    char32_t last;
    std::uint8_t step;
};

struct idna_mapped_range {
    char32_t first;
    char32_t last;
    std::uint8_t step;
    idna_kind kind;
    std::int32_t delta;
    const char* mapping;
};

// Both sorted by `first`; ranges within one table do not overlap.
std::span<const idna_valid_range> idna_valid_ranges();
std::span<const idna_mapped_range> idna_mapped_ranges();

} // namespace shell::url_detail
