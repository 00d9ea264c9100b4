#include "win32_icon.hpp"

#include <string>

#include "win32_text.hpp"

namespace shell::win32 {

result<icon_bits> icon_bits_from_rgba(const rgba_image& image) {
    const std::size_t width = image.width;
    const std::size_t height = image.height;
    if (width == 0 || height == 0 || width > 256 || height > 256 || image.pixels.size() != width * height * 4)
        return make_error(error_code::invalid_input,
                          "the window icon must hold " + std::to_string(width) + " x " + std::to_string(height) +
                              " RGBA pixels (1 to 256 a side), but has " + std::to_string(image.pixels.size()) +
                              " bytes");
    icon_bits bits;
    bits.color.resize(width * height * 4);
    const std::size_t mask_stride = (width + 15) / 16 * 2;
    bits.mask.assign(mask_stride * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = (y * width + x) * 4;
            bits.color[i + 0] = image.pixels[i + 2];
            bits.color[i + 1] = image.pixels[i + 1];
            bits.color[i + 2] = image.pixels[i + 0];
            bits.color[i + 3] = image.pixels[i + 3];
            if (image.pixels[i + 3] == 0)
                bits.mask[y * mask_stride + x / 8] |= static_cast<unsigned char>(0x80u >> (x % 8));
        }
    }
    return bits;
}

result<HICON> icon_from_rgba(const rgba_image& image) {
    if (image.width == 0 && image.height == 0 && image.pixels.empty()) return static_cast<HICON>(nullptr);
    auto bits = icon_bits_from_rgba(image);
    if (!bits) return std::move(bits).error_value();
    HICON icon = CreateIcon(GetModuleHandleW(nullptr), static_cast<int>(image.width), static_cast<int>(image.height), 1,
                            32, bits->mask.data(), bits->color.data());
    if (!icon) return hresult_error("CreateIcon", HRESULT_FROM_WIN32(GetLastError()));
    return icon;
}

} // namespace shell::win32
