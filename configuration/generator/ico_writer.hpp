#pragma once
// Packs PNG images into a Windows .ico file for the resource compiler.

#include <vector>

#include "shell/result.hpp"

namespace generator {

// Builds an .ico whose entries are the given PNG files, unchanged and in the
// given order. Each entry's width and height come from the PNG's header (256
// is written as 0); colour count 0, planes 1, bit count 32. Every file must be
// an 8-bit RGBA PNG of at most 256 x 256 pixels; anything else is refused with
// an error naming the image, and nothing is produced.
shell::result<std::vector<unsigned char>> write_ico(const std::vector<std::vector<unsigned char>>& png_files);

} // namespace generator
