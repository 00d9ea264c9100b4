// What a page's request for a new window leads to: the default browser for web
// addresses, nothing for everything else.

#include <gtest/gtest.h>

#include <string>

#include "page_policy/outside_link.hpp"

namespace {

using shell::outside_link_action;

TEST(OutsideLink, OnlyHttpAndHttpsAddressesOpenInTheBrowser) {
    struct row {
        const char* requested;
        const char* opened;  // the address handed to the browser; null: refused
    };
    const row rows[] = {
        {"https://example.org/", "https://example.org/"},
        {"http://example.org", "http://example.org/"},
        {"HTTPS://Example.ORG/Path?q=1#part", "https://example.org/Path?q=1#part"},
        {"HtTp://example.org:80/", "http://example.org/"},
        {"https://play.quillabront.com/rules", "https://play.quillabront.com/rules"},
        {"https://user:secret@example.org:8443/a b", "https://user:secret@example.org:8443/a%20b"},
        {"https:example.org", "https://example.org/"},
        {"  https://example.org/\n", "https://example.org/"},
        {"javascript:alert(1)", nullptr},
        {"JavaScript:alert(document.cookie)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"FILE:///home/player/.ssh/id_rsa", nullptr},
        {"data:text/html,<script>alert(1)</script>", nullptr},
        {"blob:https://play.quillabront.com/0b9c7e1e-7c2f-4a43-9d7e-2d51c0a3c2a1", nullptr},
        {"about:blank", nullptr},
        {"mailto:someone@example.org", nullptr},
        {"ftp://example.org/file", nullptr},
        {"wss://example.org/socket", nullptr},
        {"shell://localhost/", nullptr},
        {"shell-ipc://localhost/", nullptr},
        {"/relative/path", nullptr},
        {"example.org", nullptr},
        {"//example.org/", nullptr},
        {"", nullptr},
        {"https://", nullptr},
        {"http://[::1/", nullptr},
        {"https://exa mple.org/", nullptr},
        {"-https://example.org/", nullptr},
    };
    for (const auto& r : rows) {
        const auto decision = shell::decide_outside_link(r.requested);
        if (r.opened) {
            EXPECT_EQ(decision.action, outside_link_action::open_in_browser) << r.requested << ": " << decision.text;
            EXPECT_EQ(decision.text, r.opened) << r.requested;
        } else {
            EXPECT_EQ(decision.action, outside_link_action::refuse) << r.requested << " was opened as " << decision.text;
        }
    }
}

TEST(OutsideLink, RefusalsSayWhy) {
    const auto script = shell::decide_outside_link("javascript:alert(1)");
    EXPECT_EQ(script.text, "only http and https addresses open outside, not javascript:");
    const auto relative = shell::decide_outside_link("/relative/path");
    EXPECT_TRUE(relative.text.starts_with("not an absolute address: ")) << relative.text;
}

} // namespace
