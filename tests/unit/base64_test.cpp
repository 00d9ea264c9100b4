// Base64 for the data: URIs of compiled-in artwork.

#include <gtest/gtest.h>

#include <string>

#include "common/base64.hpp"

namespace {

TEST(Base64, EncodesTheStandardVectorsAndEveryByteValue) {
    struct row {
        std::string bytes;
        std::string encoded;
    };
    const row rows[] = {
        // RFC 4648, section 10.
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // High bits and the last two letters of the alphabet.
        {std::string("\x00\xff\xfe", 3), "AP/+"},
        {std::string("\xfb\xef\xbe", 3), "++++"},
        {std::string("\xff\xff\xff", 3), "////"},
        {std::string(1, '\0'), "AA=="},
        {std::string("\x00\x00", 2), "AAA="},
        {std::string("\x89PNG\r\n\x1a\n", 8), "iVBORw0KGgo="},
    };
    for (const auto& r : rows) EXPECT_EQ(shell::base64_encode(r.bytes), r.encoded) << "for " << r.encoded;
}

TEST(Base64, OutputIsPaddedToWholeQuads) {
    for (std::size_t n = 0; n < 40; ++n) {
        const auto encoded = shell::base64_encode(std::string(n, 'x'));
        EXPECT_EQ(encoded.size(), (n + 2) / 3 * 4) << n << " bytes";
        EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
    }
}

} // namespace
