// Prints the text WebView2 is given for a top-document-only document script (the script
// on standard input), so that the page tests can run it in Chromium.

#include <iostream>
#include <iterator>
#include <string>

#include "page_policy/top_frame_script.hpp"

int main() {
    const std::string source{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::cout << shell::top_frame_only_script(source);
    return std::cout ? 0 : 1;
}
