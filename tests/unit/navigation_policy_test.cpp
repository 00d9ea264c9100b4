// Which top-level navigations the window follows, which go to the default browser and
// which are refused.

#include <gtest/gtest.h>

#include <string>

#include "page_policy/navigation_policy.hpp"

namespace {

using shell::navigation_action;
using shell::navigation_cause;

constexpr const char* game = "https://play.quillabront.com/";

TEST(NavigationPolicy, PlayerLinksToOtherSitesGoOutAndTheSiteDrivesTheRest) {
    const auto game_site = shell::url::parse(game);
    ASSERT_TRUE(game_site);
    struct row {
        const char* target;
        const char* current;
        navigation_cause cause;
        bool gesture;
        bool redirect;
        navigation_action expected;
        const char* opened;  // for open_in_browser: the address handed over
    };
    constexpr auto link = navigation_cause::link;
    constexpr auto form = navigation_cause::form;
    constexpr auto other = navigation_cause::other;
    constexpr auto stay = navigation_action::stay;
    constexpr auto out = navigation_action::open_in_browser;
    constexpr auto refuse = navigation_action::refuse;
    const row rows[] = {
        // The player's clicks on the game site.
        {"https://play.quillabront.com/rules", game, link, true, false, stay, nullptr},
        {"https://PLAY.quillabront.com:443/#top", game, link, true, false, stay, nullptr},
        {"https://example.org/news", game, link, true, false, out, "https://example.org/news"},
        {"HTTP://Example.ORG", game, link, true, false, out, "http://example.org/"},
        {"http://play.quillabront.com/", game, link, true, false, out, "http://play.quillabront.com/"},
        {"https://play.quillabront.com:8443/", game, link, true, false, out, "https://play.quillabront.com:8443/"},
        {"https://www.play.quillabront.com/", game, link, true, false, out, "https://www.play.quillabront.com/"},
        {"mailto:someone@example.org", game, link, true, false, refuse, nullptr},
        {"about:blank", game, link, true, false, refuse, nullptr},
        {"data:text/html,<p>away</p>", game, link, true, false, refuse, nullptr},
        {"blob:https://example.org/0b9c7e1e-7c2f-4a43-9d7e-2d51c0a3c2a1", game, link, true, false, refuse, nullptr},
        {"blob:https://play.quillabront.com/0b9c7e1e-7c2f-4a43-9d7e-2d51c0a3c2a1", game, link, true, false, stay, nullptr},
        {"custom-scheme:launch", game, link, true, false, refuse, nullptr},
        {"not a url", game, link, true, false, refuse, nullptr},
        // The same links without the player's gesture: script clicks are the site's doing.
        {"https://example.org/news", game, link, false, false, stay, nullptr},
        // Site-driven: scripts (also inside the player's click handler), forms, redirects.
        {"https://accounts.example/authorize?client=game", game, other, true, false, stay, nullptr},
        {"https://accounts.example/authorize?client=game", game, other, false, false, stay, nullptr},
        {"https://accounts.example/login", game, form, true, false, stay, nullptr},
        {"https://accounts.example/login", game, form, false, false, stay, nullptr},
        {"https://play.quillabront.com/signed-in?code=1", "https://accounts.example/login", other, false, true, stay, nullptr},
        {"https://accounts.example/next", game, link, true, true, stay, nullptr},
        // History: the page's own steps (a Back button of the game's, with or without a
        // click) are the site's; the engine's own (side buttons, history keys) go nowhere.
        {"https://example.org/", game, navigation_cause::page_history, true, false, stay, nullptr},
        {"https://play.quillabront.com/", "https://play.quillabront.com/level/2", navigation_cause::page_history, true,
         false, stay, nullptr},
        {"https://play.quillabront.com/", "https://play.quillabront.com/level/2", navigation_cause::page_history, false,
         false, stay, nullptr},
        {"https://play.quillabront.com/", "https://play.quillabront.com/level/2", navigation_cause::engine_history,
         true, false, refuse, nullptr},
        {"https://example.org/", game, navigation_cause::engine_history, true, false, refuse, nullptr},
        {"https://example.org/", game, navigation_cause::engine_history, false, true, refuse, nullptr},
        {"mailto:someone@example.org", game, navigation_cause::page_history, true, false, refuse, nullptr},
        {"https://example.org/", game, navigation_cause::reload, true, false, stay, nullptr},
        {"about:blank", game, other, false, false, stay, nullptr},
        // On a site the game sent the player to: its own links stay, the game is one click back.
        {"https://accounts.example/forgot", "https://accounts.example/login", link, true, false, stay, nullptr},
        {"https://play.quillabront.com/", "https://accounts.example/login", link, true, false, stay, nullptr},
        {"https://privacy.example/", "https://accounts.example/login", link, true, false, out, "https://privacy.example/"},
        // Before the first document.
        {"https://example.org/", "", link, true, false, out, "https://example.org/"},
        {"https://play.quillabront.com/", "", other, false, false, stay, nullptr},
        // Local files never open, however asked (a dropped file asks without a gesture).
        {"file:///home/player/notes.txt", game, other, false, false, refuse, nullptr},
        {"file:///home/player/notes.txt", game, other, true, false, refuse, nullptr},
        {"FILE:///etc/passwd", game, link, true, true, refuse, nullptr},
        // Another program's address, however asked: it would only leave an error page behind.
        {"mailto:someone@example.org", game, other, false, false, refuse, nullptr},
        {"some-app://join/ROOM", game, other, false, false, refuse, nullptr},
        {"some-app://join/ROOM", game, other, true, false, refuse, nullptr},
        {"some-app://join/ROOM", game, form, true, false, refuse, nullptr},
        {"some-app://join/ROOM", "https://accounts.example/login", other, false, true, refuse, nullptr},
        {"mailto:someone@example.org", game, link, false, true, refuse, nullptr},
        {"ftp://files.example/game.zip", game, other, false, false, refuse, nullptr},
        {"ws://play.quillabront.com/socket", game, other, false, false, refuse, nullptr},
        // What a page or its frames may show stays.
        {"data:text/html,<p>frame</p>", game, other, false, false, stay, nullptr},
        {"blob:https://play.quillabront.com/0b9c7e1e-7c2f-4a43-9d7e-2d51c0a3c2a1", game, other, false, false, stay, nullptr},
        {"about:srcdoc", game, other, false, false, stay, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.target) + " from " + r.current);
        const auto decision = shell::decide_navigation(
            {.target = r.target, .current = r.current, .cause = r.cause, .user_gesture = r.gesture, .redirect = r.redirect},
            *game_site);
        EXPECT_EQ(decision.action, r.expected) << decision.text;
        if (r.opened) EXPECT_EQ(decision.text, r.opened);
    }
}

// The rule the Windows handlers apply to every navigation, top or frame, and to the
// offline page's trigger.
TEST(NavigationPolicy, SchemesAWebViewShowsAndThoseThatReachAServer) {
    struct row {
        const char* address;
        bool shown;
        bool served;
    };
    const row rows[] = {
        {"https://play.quillabront.com/", true, true},
        {"HTTP://Example.ORG/", true, true},
        {"about:blank", true, false},
        {"data:text/html,hi", true, false},
        {"blob:https://play.quillabront.com/0d1c", true, false},
        {"mailto:someone@example.org", false, false},
        {"ms-settings:privacy", false, false},
        {"Search-MS:query=x", false, false},
        {"quillabront-join:room/4", false, false},
        {"file:///C:/Windows/win.ini", false, false},
        {"javascript:alert(1)", false, false},
        {"not an address", false, false},
        {"", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        EXPECT_EQ(shell::shown_in_a_web_view(r.address), r.shown);
        EXPECT_EQ(shell::reaches_a_server(r.address), r.served);
    }
}

} // namespace
