#pragma once
// Decodes the 8-bit RGBA, non-interlaced PNGs our artwork uses.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace generator {

struct rgba_pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;  // straight RGBA, rows top to bottom
};

shell::result<rgba_pixels> decode_rgba_png(const std::vector<unsigned char>& file);

} // namespace generator
