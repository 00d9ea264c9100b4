#pragma once
// The window icon, made from the compiled-in RGBA pixels. Nothing here loads icon
// resources: the executable's icon group is for Explorer, not for the window.

#include <windows.h>

#include <vector>

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell::win32 {

// The two bitmaps CreateIcon takes.
struct icon_bits {
    std::vector<unsigned char> color;  // 32-bit BGRA, rows top to bottom, straight alpha
    std::vector<unsigned char> mask;   // 1 bit a pixel, set where fully transparent, rows padded to 16 bits
};

// Fails when the pixel data does not hold width x height RGBA pixels.
result<icon_bits> icon_bits_from_rgba(const rgba_image& image);

// Null for an empty image; the caller destroys the icon with DestroyIcon.
result<HICON> icon_from_rgba(const rgba_image& image);

} // namespace shell::win32
