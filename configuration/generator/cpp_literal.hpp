#pragma once
// C++ source text for constant data.

#include <string>
#include <string_view>
#include <vector>

namespace generator {

// A string literal (split into pieces for long texts) that holds `bytes` exactly.
std::string string_literal(std::string_view bytes);
// "{0x12,0x34,...}" with line breaks.
std::string byte_array_initializer(const std::vector<unsigned char>& bytes);

} // namespace generator
