/*
 * Packs PNG files unchanged into one icon file: a header, a directory with one entry per image,
 * then the image bytes in the same order. write_ico first checks each image with read_png_header
 * and adds up the sizes, and builds the output only after all have passed. The limit on the total
 * is what lets the 32-bit lengths and offsets be computed without overflow.
 */
#include "ico_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include <zlib.h>

namespace generator {
namespace {

constexpr std::array<unsigned char, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t header_size = 6;  // reserved, type, count
constexpr std::size_t entry_size = 16;  // one directory entry in the file
// An IHDR chunk: length, type, 13 bytes of data, CRC.
constexpr std::size_t ihdr_end = png_signature.size() + 4 + 4 + 13 + 4;

struct png_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The caller must make sure that four bytes exist from `at` on. Each byte is widened before its
// shift; 00 00 01 00 gives 256.
std::uint32_t read_be32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// Bits above the low 16 are dropped, so callers must pass a value that fits.
void put_le16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put_le32(std::vector<unsigned char>& out, std::uint32_t value) {
    put_le16(out, value & 0xFFFF);
    put_le16(out, value >> 16);
}

// `index` counts from 0, the message from 1.
shell::error bad_image(std::size_t index, const std::string& why) {
    return shell::make_error(shell::error_code::invalid_input,
                             "icon image " + std::to_string(index + 1) + ": " + why);
}

// Reads the size from the PNG's header chunk, which must come first. The
// header is checked fully (CRC included) because the icon entry's claim of
// 32 bits per pixel must match what the image holds.
shell::result<png_size> read_png_header(const std::vector<unsigned char>& png, std::size_t index) {
    if (png.size() < png_signature.size() ||
        !std::equal(png_signature.begin(), png_signature.end(), png.begin()))
        return bad_image(index, "not a PNG file (bad signature)");
    if (png.size() < ihdr_end)
        return bad_image(index, "PNG file is truncated before the end of its IHDR chunk");
    // The chunk starts at byte 8: length at 8, type at 12, data at 16 and CRC at 29, ending before
    // byte 33, which the length test above has covered.
    const std::size_t at = png_signature.size();
    if (read_be32(png, at) != 13 || png[at + 4] != 'I' || png[at + 5] != 'H' || png[at + 6] != 'D' ||
        png[at + 7] != 'R')
        return bad_image(index, "PNG file does not start with a 13-byte IHDR chunk");
    // The CRC covers the type and the data, 17 bytes, but not the length field.
    const auto crc = static_cast<std::uint32_t>(::crc32(0L, png.data() + at + 4, 4 + 13));
    if (crc != read_be32(png, at + 8 + 13)) return bad_image(index, "PNG IHDR chunk has a wrong CRC");

    const png_size size{read_be32(png, at + 8), read_be32(png, at + 12)};
    const unsigned bit_depth = png[at + 16];
    const unsigned colour_type = png[at + 17];
    // The directory entry has one byte for each side, which sets the limit of 256.
    if (size.width == 0 || size.height == 0 || size.width > 256 || size.height > 256)
        return bad_image(index, "PNG is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                                    " pixels; icon images are 1 to 256 pixels a side");
    if (bit_depth != 8 || colour_type != 6)
        return bad_image(index, "PNG must be 8-bit RGBA (bit depth 8, colour type 6), not bit depth " +
                                    std::to_string(bit_depth) + ", colour type " + std::to_string(colour_type));
    return size;
}

} // namespace

shell::result<std::vector<unsigned char>> write_ico(const std::vector<std::vector<unsigned char>>& png_files) {
    if (png_files.empty())
        return shell::make_error(shell::error_code::invalid_input, "an icon file needs at least one image");
    // The count is stored in 16 bits, so a larger one would be cut.
    if (png_files.size() > std::numeric_limits<std::uint16_t>::max())
        return shell::make_error(shell::error_code::invalid_input, "too many icon images");

    std::vector<png_size> sizes;
    // Summed in 64 bits so that it does not wrap before it is compared with the 32-bit limit.
    std::uint64_t total = header_size + entry_size * png_files.size();
    for (std::size_t i = 0; i < png_files.size(); ++i) {
        auto size = read_png_header(png_files[i], i);
        if (!size) return std::move(size).error_value();
        sizes.push_back(*size);
        total += png_files[i].size();
    }
    if (total > std::numeric_limits<std::uint32_t>::max())
        return shell::make_error(shell::error_code::invalid_input, "icon images are too large for an icon file");

    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(total));
    put_le16(out, 0);  // reserved
    put_le16(out, 1);  // type: icon
    put_le16(out, static_cast<std::uint32_t>(png_files.size()));

    // Image data starts right after the directory: with two images at 6 + 16 * 2 = 38, and if the
    // first holds 1000 bytes, the second starts at 1038.
    auto offset = static_cast<std::uint32_t>(header_size + entry_size * png_files.size());
    for (std::size_t i = 0; i < png_files.size(); ++i) {
        // One byte each; 0 stands for 256.
        out.push_back(static_cast<unsigned char>(sizes[i].width & 0xFF));
        out.push_back(static_cast<unsigned char>(sizes[i].height & 0xFF));
        out.push_back(0);   // colour count: not a palette image
        out.push_back(0);   // reserved
        put_le16(out, 1);   // planes
        put_le16(out, 32);  // bits per pixel
        put_le32(out, static_cast<std::uint32_t>(png_files[i].size()));
        put_le32(out, offset);
        offset += static_cast<std::uint32_t>(png_files[i].size());
    }
    // The order must match the directory loop, since the offsets were computed from it.
    for (const auto& png : png_files) out.insert(out.end(), png.begin(), png.end());
    return out;
}

} // namespace generator
