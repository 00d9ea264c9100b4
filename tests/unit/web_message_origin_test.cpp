// The caller's origin taken from a web message's sending-document address.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "bridge/web_message_origin.hpp"

namespace {

using shell::message_sender;
using shell::web_message_origin;

struct origin_case {
    const char* source;
    std::optional<std::string> top;  // expected for the top-level document
};

// Names each case by its address, so that the test's name stays the same from build to build.
void PrintTo(const origin_case& c, std::ostream* os) { *os << '"' << c.source << '"'; }

class WebMessageOrigin : public ::testing::TestWithParam<origin_case> {};

TEST_P(WebMessageOrigin, TopDocumentGetsItsAddressOriginAndAFrameNull) {
    const auto& c = GetParam();
    EXPECT_EQ(web_message_origin(c.source, message_sender::top_document), c.top) << c.source;
    // A frame that can be attributed is judged "null", whatever its address.
    const std::optional<std::string> frame = c.top ? std::optional<std::string>("null") : std::nullopt;
    EXPECT_EQ(web_message_origin(c.source, message_sender::frame), frame) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WebMessageOrigin,
    ::testing::Values(
        origin_case{"https://play.quillabront.com/", "https://play.quillabront.com"},
        origin_case{"https://play.quillabront.com/rooms/7?x=1#top", "https://play.quillabront.com"},
        // Default ports drop out; others stay, so another port is another origin.
        origin_case{"https://play.quillabront.com:443/", "https://play.quillabront.com"},
        origin_case{"https://play.quillabront.com:8443/", "https://play.quillabront.com:8443"},
        origin_case{"http://play.quillabront.com/", "http://play.quillabront.com"},
        // Host names are normalized the way the engine's origin would be.
        origin_case{"HTTPS://Play.Quillabront.COM/", "https://play.quillabront.com"},
        // User information is no part of an origin.
        origin_case{"https://user:pw@play.quillabront.com/", "https://play.quillabront.com"},
        origin_case{"https://play.quillabront.com.evil.example/", "https://play.quillabront.com.evil.example"},
        // A blob: document takes its creator's origin.
        origin_case{"blob:https://play.quillabront.com/6a1e", "https://play.quillabront.com"},
        // Opaque documents: the offline page, blank and data documents, files, custom schemes.
        origin_case{"about:blank", "null"},
        origin_case{"data:text/html,<p>hi</p>", "null"},
        origin_case{"file:///C:/Users/player/page.html", "null"},
        origin_case{"quillabront://localhost/index.html", "null"},
        // Nothing to attribute the call to.
        origin_case{"", std::nullopt},
        origin_case{"not a url", std::nullopt},
        origin_case{"https://exa mple.com/", std::nullopt},
        origin_case{"/relative/path", std::nullopt}));

} // namespace
