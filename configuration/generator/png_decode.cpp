/*
 * Reads a PNG held in memory in two stages. The first walks the chunks up to IEND, checking each
 * CRC, taking the dimensions from IHDR and joining the IDAT payloads; the second inflates the
 * joined data and undoes the row filters, writing straight into the output pixels. The buffers of
 * the second stage are sized from the header, so its range checks must come first. Input that
 * breaks a rule ends the decode with an invalid_input error, never a partial image.
 */
#include "png_decode.hpp"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace generator {

namespace {
using shell::error_code;
using shell::make_error;

std::uint32_t read_be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Picks whichever neighbour (a left, b above, c above left) lies closest to a + b - c. Ties go to
// a, then b, an order the PNG format fixes. For 10, 20, 15 the estimate is 15, so c wins.
unsigned char paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
    return static_cast<unsigned char>(pb <= pc ? b : c);
}

shell::result<std::vector<unsigned char>> inflate_all(const std::vector<unsigned char>& compressed, std::size_t expected) {
    std::vector<unsigned char> out(expected);
    uLongf out_size = static_cast<uLongf>(expected);
    const int status = uncompress(out.data(), &out_size, compressed.data(), static_cast<uLong>(compressed.size()));
    // zlib reports an error when the data needs more than `expected` bytes; the size comparison
    // catches a stream that ends early.
    if (status != Z_OK || out_size != expected)
        return make_error(error_code::invalid_input, "PNG image data does not inflate to the expected size");
    return out;
}
} // namespace

shell::result<rgba_pixels> decode_rgba_png(const std::vector<unsigned char>& file) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0)
        return make_error(error_code::invalid_input, "not a PNG file");
    rgba_pixels image;
    std::vector<unsigned char> idat;
    bool seen_header = false, seen_end = false;
    for (std::size_t at = 8; at < file.size() && !seen_end;) {
        if (file.size() - at < 12) return make_error(error_code::invalid_input, "truncated PNG chunk");
        const std::uint32_t length = read_be32(&file[at]);
        // Twelve bytes go to length, type and CRC. Subtracting from what remains, already known to
        // be at least 12, cannot wrap as adding to `length` could.
        if (length > file.size() - at - 12) return make_error(error_code::invalid_input, "truncated PNG chunk");
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const unsigned char* data = &file[at + 8];
        // The CRC covers the type and the data but not the length field.
        const auto crc = crc32(crc32(0, &file[at + 4], 4), data, length);
        if (crc != read_be32(data + length)) return make_error(error_code::invalid_input, "PNG chunk " + type + " has a bad CRC");
        if (type == "IHDR") {
            if (length != 13) return make_error(error_code::invalid_input, "bad PNG header");
            image.width = read_be32(data);
            image.height = read_be32(data + 4);
            if (data[8] != 8 || data[9] != 6 || data[12] != 0)
                return make_error(error_code::invalid_input, "PNG is not 8-bit RGBA without interlacing");
            if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096)
                return make_error(error_code::invalid_input, "PNG size out of range");
            seen_header = true;
        } else if (type == "IDAT") {
            // One zlib stream may be split across IDAT chunks at any byte, so it is inflated only
            // once joined.
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            seen_end = true;
        }
        at += 12 + length;
    }
    if (!seen_header || !seen_end) return make_error(error_code::invalid_input, "PNG lacks IHDR or IEND");

    const std::size_t stride = std::size_t(image.width) * 4;
    // Each row is preceded by its filter byte: a 2x3 image has stride 8 and inflates to (8 + 1) *
    // 3 = 27 bytes.
    auto raw = inflate_all(idat, (stride + 1) * image.height);
    if (!raw) return std::move(raw).error_value();
    image.pixels.resize(stride * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const unsigned char filter = (*raw)[y * (stride + 1)];
        const unsigned char* in = &(*raw)[y * (stride + 1) + 1];
        unsigned char* row = &image.pixels[y * stride];
        const unsigned char* up = y > 0 ? row - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // Neighbours are already decoded bytes of the same channel, four back or one row up;
            // those outside the image count as 0.
            const int a = x >= 4 ? row[x - 4] : 0;
            const int b = up ? up[x] : 0;
            const int c = (up && x >= 4) ? up[x - 4] : 0;
            int predictor = 0;
            switch (filter) {
            case 0: predictor = 0; break;
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = paeth(a, b, c); break;
            default: return make_error(error_code::invalid_input, "PNG row has an unknown filter type");
            }
            // The sum wraps modulo 256, as the filters require: 200 + 100 gives 44.
            row[x] = static_cast<unsigned char>(in[x] + predictor);
        }
    }
    return image;
}

} // namespace generator
