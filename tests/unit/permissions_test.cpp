// The run-time side of the permission set: origin classification, the check, the refusal
// text and assembly from compiled-in tables.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "permissions/permission_check.hpp"
#include "permissions/permission_tables.hpp"

namespace {

using shell::origin_kind;

shell::glob_pattern pattern(std::string_view text) {
    auto parsed = shell::glob_pattern::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : shell::glob_pattern{};
}

std::vector<shell::glob_pattern> patterns(std::initializer_list<std::string_view> texts) {
    std::vector<shell::glob_pattern> list;
    for (auto text : texts) list.push_back(pattern(text));
    return list;
}

shell::url parse_url(std::string_view text) {
    auto parsed = shell::url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : shell::url{};
}

shell::grant local_grant(std::initializer_list<std::string_view> windows,
                         std::initializer_list<std::string_view> webviews = {}) {
    shell::grant g;
    g.windows = patterns(windows);
    g.webviews = patterns(webviews);
    return g;
}

shell::grant remote_grant(std::initializer_list<std::string_view> windows, std::initializer_list<std::string_view> urls) {
    shell::grant g = local_grant(windows);
    g.origin = origin_kind::remote;
    g.remote_urls = patterns(urls);
    return g;
}

// The shell's context as the program sets it up: the game site as frontend location, the
// shell's own scheme, and the protocols it serves itself.
shell::origin_context game_context() {
    shell::origin_context context;
    context.frontend = parse_url("https://play.quillabront.com/");
    context.own_origin = "quillabront://localhost";
    context.served_protocols = {"quillabront", "ipc"};
    return context;
}

struct origin_case {
    const char* page;
    origin_kind expected;
};

TEST(OriginClassification, GameSiteShellOriginAndServedProtocolsAreLocal) {
    const origin_case cases[] = {
        // The frontend location's scheme, host and port, at any path.
        {"https://play.quillabront.com/", origin_kind::local},
        {"https://play.quillabront.com/room/ABCD?seat=2#chat", origin_kind::local},
        {"https://PLAY.Quillabront.com/lobby", origin_kind::local},
        {"https://play.quillabront.com:443/", origin_kind::local},
        {"blob:https://play.quillabront.com/4f1c2b6e-9d8a-4c3e-8b7a-0e5d6f1a2b3c", origin_kind::local},
        // The shell's own origin.
        {"quillabront://localhost/index.html", origin_kind::local},
        // "<protocol>.localhost" over http(s), the way engines address custom protocols.
        {"http://ipc.localhost/", origin_kind::local},
        {"https://ipc.localhost/call", origin_kind::local},
        {"http://quillabront.localhost/page", origin_kind::local},
        // Other hosts, sub-domains, parent domains, look-alikes.
        {"https://example.org/", origin_kind::remote},
        {"https://sub.play.quillabront.com/", origin_kind::remote},
        {"https://quillabront.com/", origin_kind::remote},
        {"https://test.quillabront.com/", origin_kind::remote},
        {"https://play.quillabront.com.example.org/", origin_kind::remote},
        {"https://play-quillabront.com/", origin_kind::remote},
        {"https://evil.example/play.quillabront.com/", origin_kind::remote},
        // User-info and other tricks that put the game site's name before another host.
        {"https://play.quillabront.com@evil.example/", origin_kind::remote},
        {"https://play.quillabront.com:443@evil.example/", origin_kind::remote},
        {"https://user:pass@evil.example/", origin_kind::remote},
        {"https://evil.example/?next=https://play.quillabront.com/", origin_kind::remote},
        {"https://evil.example#@play.quillabront.com/", origin_kind::remote},
        // Another scheme or port.
        {"http://play.quillabront.com/", origin_kind::remote},
        {"https://play.quillabront.com:8443/", origin_kind::remote},
        {"wss://play.quillabront.com/", origin_kind::remote},
        // Opaque origins.
        {"data:text/html,<p>hi</p>", origin_kind::remote},
        {"about:blank", origin_kind::remote},
        {"file:///home/player/game.html", origin_kind::remote},
        {"javascript:alert(1)", origin_kind::remote},
        // Only the exact "<protocol>.localhost" host counts, not a first label alone.
        {"https://ipc.example.org/", origin_kind::remote},
        {"http://ipc.evil.example/", origin_kind::remote},
        {"http://ipc.localhost.evil.example/", origin_kind::remote},
        {"http://evil.ipc.localhost/", origin_kind::remote},
        {"http://ipc.localhost:8080/", origin_kind::remote},
        {"http://other.localhost/", origin_kind::remote},
        {"http://localhost/", origin_kind::remote},
        {"ws://ipc.localhost/", origin_kind::remote},
        {"ipc://localhost/", origin_kind::remote},
        // The shell's scheme with another host or port.
        {"quillabront://localhost.evil/", origin_kind::remote},
        {"quillabront://localhost:8080/", origin_kind::remote},
        {"quillabront:localhost", origin_kind::remote},
    };
    const auto context = game_context();
    for (const auto& c : cases) {
        EXPECT_EQ(shell::classify_origin(parse_url(c.page), context), c.expected) << c.page;
    }
}

TEST(OriginClassification, NothingIsLocalThroughAnAbsentOrOpaqueSetting) {
    shell::origin_context context;   // no frontend location, no own origin, no protocols
    for (const char* page : {"https://play.quillabront.com/", "http://ipc.localhost/", "about:blank"})
        EXPECT_EQ(shell::classify_origin(parse_url(page), context), origin_kind::remote) << page;

    // An own origin given as "null" (what an opaque origin serializes to) matches no page.
    context.own_origin = "null";
    for (const char* page : {"about:blank", "data:text/plain,x", "file:///tmp/x.html"})
        EXPECT_EQ(shell::classify_origin(parse_url(page), context), origin_kind::remote) << page;
}

TEST(OriginClassification, OwnOriginOverHttpsIsMatchedByTuple) {
    shell::origin_context context;
    context.own_origin = "https://app.localhost:9443";
    EXPECT_EQ(shell::classify_origin(parse_url("https://app.localhost:9443/a/b"), context), origin_kind::local);
    EXPECT_EQ(shell::classify_origin(parse_url("https://app.localhost/"), context), origin_kind::remote);
    EXPECT_EQ(shell::classify_origin(parse_url("http://app.localhost:9443/"), context), origin_kind::remote);
}

// A small set shaped like the program's: granted commands for the "main" window, local pages only.
shell::permission_set game_set() {
    shell::permission_set set;
    set.grants["plugin:event|listen"] = {local_grant({"main"})};
    set.grants["plugin:window|is_fullscreen"] = {local_grant({"main"}), local_grant({"main"})};
    set.grants["plugin:window|set_fullscreen"] = {local_grant({"main"})};
    return set;
}

struct check_case {
    const char* command;
    const char* window;
    const char* webview;
    const char* page;
    std::size_t admitting_grants;   // 0: refused
};

TEST(PermissionCheck, AdmitsGrantedCommandsOnlyForTheMainWindowAndLocalPages) {
    const check_case cases[] = {
        {"plugin:window|set_fullscreen", "main", "main", "https://play.quillabront.com/", 1},
        {"plugin:window|set_fullscreen", "main", "main", "https://play.quillabront.com/room/XYZ?x=1", 1},
        {"plugin:window|is_fullscreen", "main", "main", "https://play.quillabront.com/", 2},
        {"plugin:event|listen", "main", "main", "https://play.quillabront.com/lobby#top", 1},
        {"plugin:event|listen", "main", "main", "http://ipc.localhost/", 1},
        {"plugin:event|listen", "main", "main", "quillabront://localhost/index.html", 1},
        // Commands outside the grant table, application commands included.
        {"plugin:window|close", "main", "main", "https://play.quillabront.com/", 0},
        {"plugin:window|set_title", "main", "main", "https://play.quillabront.com/", 0},
        {"plugin:app|app_hide", "main", "main", "https://play.quillabront.com/", 0},
        {"toggle_fullscreen", "main", "main", "https://play.quillabront.com/", 0},
        {"plugin:window|SET_FULLSCREEN", "main", "main", "https://play.quillabront.com/", 0},
        {"plugin:window|set_fullscreen ", "main", "main", "https://play.quillabront.com/", 0},
        {"window|set_fullscreen", "main", "main", "https://play.quillabront.com/", 0},
        {"", "main", "main", "https://play.quillabront.com/", 0},
        // Another window.
        {"plugin:window|set_fullscreen", "settings", "main", "https://play.quillabront.com/", 0},
        {"plugin:window|set_fullscreen", "Main", "Main", "https://play.quillabront.com/", 0},
        {"plugin:window|set_fullscreen", "main-2", "main", "https://play.quillabront.com/", 0},
        {"plugin:window|set_fullscreen", "", "main", "https://play.quillabront.com/", 0},
        // Other origins in the main window.
        {"plugin:window|set_fullscreen", "main", "main", "https://example.org/", 0},
        {"plugin:window|set_fullscreen", "main", "main", "https://sub.play.quillabront.com/", 0},
        {"plugin:window|set_fullscreen", "main", "main", "http://play.quillabront.com/", 0},
        {"plugin:window|set_fullscreen", "main", "main", "https://play.quillabront.com:8443/", 0},
        {"plugin:window|is_fullscreen", "main", "main", "https://play.quillabront.com.example.org/", 0},
        {"plugin:window|is_fullscreen", "main", "main", "https://play.quillabront.com@evil.example/", 0},
        {"plugin:event|listen", "main", "main", "https://ipc.example.org/", 0},
        {"plugin:event|listen", "main", "main", "http://ipc.evil.example/", 0},
        {"plugin:event|listen", "main", "main", "about:blank", 0},
    };
    const shell::permission_authority authority(game_set(), game_context());
    for (const auto& c : cases) {
        const auto admitted = authority.check(c.command, c.window, c.webview, parse_url(c.page));
        const std::string label = std::string(c.command) + " from " + c.window + " at " + c.page;
        if (c.admitting_grants == 0) {
            EXPECT_FALSE(admitted.has_value()) << label;
        } else {
            ASSERT_TRUE(admitted.has_value()) << label;
            EXPECT_EQ(admitted->size(), c.admitting_grants) << label;
        }
    }
}

TEST(PermissionCheck, KeepsOnlyTheGrantsThatMatch) {
    shell::permission_set set;
    const shell::grant for_main = local_grant({"main"});
    const shell::grant for_tools = local_grant({"tool-*"});
    const shell::grant for_game_view = local_grant({}, {"game"});
    const shell::grant for_partner = remote_grant({"main"}, {"https://partner.example/*"});
    set.grants["plugin:window|title"] = {for_main, for_tools, for_game_view, for_partner};
    const shell::permission_authority authority(std::move(set), game_context());
    const auto game_page = parse_url("https://play.quillabront.com/");

    auto kept = authority.check("plugin:window|title", "main", "main", game_page);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, std::vector<shell::grant>{for_main});

    kept = authority.check("plugin:window|title", "tool-7", "game", game_page);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (std::vector<shell::grant>{for_tools, for_game_view}));

    // A web-view pattern admits the call from any window.
    kept = authority.check("plugin:window|title", "popup", "game", game_page);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, std::vector<shell::grant>{for_game_view});

    // A remote grant admits only remote pages whose address matches its pattern.
    kept = authority.check("plugin:window|title", "main", "main", parse_url("https://partner.example/play"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, std::vector<shell::grant>{for_partner});
    EXPECT_FALSE(authority.check("plugin:window|title", "main", "main", parse_url("https://other.example/play")));
    EXPECT_FALSE(authority.check("plugin:window|title", "popup", "chat", game_page));
}

TEST(PermissionCheck, ADenyEntryOutweighsAGrant) {
    shell::permission_set set = game_set();
    set.denies["plugin:window|set_fullscreen"] = {local_grant({"main"})};
    set.denies["plugin:event|listen"] = {local_grant({"other"})};
    const shell::permission_authority authority(std::move(set), game_context());
    const auto page = parse_url("https://play.quillabront.com/");
    EXPECT_FALSE(authority.check("plugin:window|set_fullscreen", "main", "main", page));
    // A deny entry for another window leaves the main window's grant alone.
    EXPECT_TRUE(authority.check("plugin:event|listen", "main", "main", page));
    EXPECT_TRUE(authority.check("plugin:window|is_fullscreen", "main", "main", page));
}

TEST(PermissionCheck, ReportsTheApplicationCommandListFlag) {
    EXPECT_FALSE(shell::permission_authority(game_set(), game_context()).has_app_command_list());
    shell::permission_set with_list = game_set();
    with_list.app_command_list = true;
    EXPECT_TRUE(shell::permission_authority(std::move(with_list), game_context()).has_app_command_list());
}

TEST(PermissionNames, FullNamesAndRefusalText) {
    EXPECT_EQ(shell::full_command_name("core:window", "set_fullscreen"), "plugin:window|set_fullscreen");
    EXPECT_EQ(shell::full_command_name("core:event", "emit_to"), "plugin:event|emit_to");
    EXPECT_EQ(shell::full_command_name("core", "x"), "plugin:core|x");
    EXPECT_EQ(shell::full_command_name("store", "get"), "plugin:store|get");
    EXPECT_EQ(shell::acl_refusal_text("plugin:window|close"), "Command plugin:window|close not allowed by ACL");
    EXPECT_EQ(shell::acl_refusal_text("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(PermissionCatalogue, FindsPermissionsByModuleAndIdentifier) {
    shell::permission_catalogue catalogue;
    auto& window = catalogue.modules["core:window"];
    window.name = "core:window";
    window.permissions["allow-title"] = {"allow-title", "", {"title"}, {}, {}};
    window.permissions["default"] = {"default", "", {}, {}, {"allow-title"}};
    catalogue.modules["core"] = {"core", {{"default", {"default", "", {}, {}, {"core:window:default"}}}}};

    EXPECT_EQ(catalogue.permission_count(), 3u);
    const shell::permission* found = catalogue.find("core:window", "allow-title");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->allow, std::vector<std::string>{"title"});
    EXPECT_EQ(catalogue.find("core:window", "allow-close"), nullptr);
    EXPECT_EQ(catalogue.find("core:webview", "default"), nullptr);
    EXPECT_EQ(catalogue.find("core", "allow-title"), nullptr);
}

// ---- Assembly from compiled-in tables.

using namespace std::string_view_literals;
namespace tables = shell::permission_tables;

TEST(PermissionAssembly, BuildsTheSetFromTables) {
    const std::array<std::string_view, 2> modules{"core"sv, "core:window"sv};
    const std::array<std::string_view, 4> names{"core:window:default"sv, "allow-title"sv, "title"sv, "title"sv};
    const std::array<tables::permission_row, 4> rows{{
        {0, "default"sv, ""sv, {}, {}, {0, 1}},
        {1, "default"sv, "window basics"sv, {}, {}, {1, 1}},
        {1, "allow-title"sv, ""sv, {2, 1}, {}, {}},
        {1, "deny-title"sv, ""sv, {}, {3, 1}, {}},
    }};
    const std::array<std::string_view, 3> pattern_texts{"main"sv, "tool-*"sv, "https://partner.example/*"sv};
    const std::array<tables::grant_row, 3> grants{{
        {"plugin:window|title"sv, {0, 1}, {}, false, {}, false, 0},
        {"plugin:window|title"sv, {0, 2}, {}, true, {2, 1}, true, 7},
        {"plugin:window|inner_size"sv, {}, {1, 1}, false, {}, false, 0},
    }};
    tables::view view;
    view.modules = modules;
    view.permissions = rows;
    view.names = names;
    view.patterns = pattern_texts;
    view.grants = grants;
    view.app_command_list = true;

    auto set = shell::assemble_permission_set(view);
    ASSERT_TRUE(set) << set.error_value().message;
    EXPECT_EQ(set->catalogue.permission_count(), 4u);
    ASSERT_NE(set->catalogue.find("core:window", "default"), nullptr);
    EXPECT_EQ(set->catalogue.find("core:window", "default")->description, "window basics");
    EXPECT_EQ(set->catalogue.find("core:window", "default")->members, std::vector<std::string>{"allow-title"});
    EXPECT_EQ(set->catalogue.find("core", "default")->members, std::vector<std::string>{"core:window:default"});
    EXPECT_EQ(set->catalogue.find("core:window", "deny-title")->deny, std::vector<std::string>{"title"});
    EXPECT_TRUE(set->app_command_list);
    EXPECT_TRUE(set->denies.empty());

    ASSERT_EQ(set->grants.size(), 2u);
    const auto& title = set->grants.at("plugin:window|title");
    ASSERT_EQ(title.size(), 2u);
    EXPECT_EQ(title[0], local_grant({"main"}));
    shell::grant partner = remote_grant({"main", "tool-*"}, {"https://partner.example/*"});
    partner.scope = 7;
    EXPECT_EQ(title[1], partner);
    EXPECT_EQ(set->grants.at("plugin:window|inner_size"), std::vector<shell::grant>{local_grant({}, {"tool-*"})});
}

TEST(PermissionAssembly, RefusesBrokenTables) {
    const std::array<std::string_view, 1> modules{"core:window"sv};
    const std::array<std::string_view, 1> names{"title"sv};
    const std::array<std::string_view, 4> pattern_texts{"main"sv, "[main"sv, "main\\"sv, "*"sv};

    struct broken_case {
        const char* what;
        tables::permission_row row;
        tables::grant_row grant;
        std::vector<std::string_view> expected;   // fragments of the message
    };
    const tables::permission_row good_row{0, "allow-title"sv, ""sv, {0, 1}, {}, {}};
    const tables::grant_row good_grant{"plugin:window|title"sv, {0, 1}, {}, false, {}, false, 0};
    const broken_case cases[] = {
        {"window pattern that does not parse", good_row, {"plugin:window|title"sv, {1, 1}, {}, false, {}, false, 0},
         {"plugin:window|title", "[main"}},
        {"web-view pattern that does not parse", good_row, {"plugin:window|title"sv, {0, 1}, {2, 1}, false, {}, false, 0},
         {"plugin:window|title", "main\\"}},
        {"remote pattern that does not parse", good_row, {"plugin:window|title"sv, {0, 1}, {}, true, {1, 1}, false, 0},
         {"[main"}},
        {"pattern run past the end", good_row, {"plugin:window|title"sv, {3, 2}, {}, false, {}, false, 0},
         {"plugin:window|title", "past the end"}},
        {"pattern index far past the end", good_row, {"plugin:window|title"sv, {4000000000u, 1}, {}, false, {}, false, 0},
         {"past the end"}},
        {"local grant with remote patterns", good_row, {"plugin:window|title"sv, {0, 1}, {}, false, {3, 1}, false, 0},
         {"remote URL"}},
        {"module index out of range", {3, "allow-title"sv, ""sv, {0, 1}, {}, {}}, good_grant, {"allow-title", "module index 3"}},
        {"command names run past the end", {0, "allow-title"sv, ""sv, {0, 2}, {}, {}}, good_grant,
         {"core:window:allow-title", "past the end"}},
    };
    for (const auto& c : cases) {
        tables::view view;
        view.modules = modules;
        view.names = names;
        view.patterns = pattern_texts;
        view.permissions = std::span(&c.row, 1);
        view.grants = std::span(&c.grant, 1);
        auto set = shell::assemble_permission_set(view);
        ASSERT_FALSE(set) << c.what;
        EXPECT_EQ(set.error_value().code, shell::error_code::invalid_input) << c.what;
        for (auto fragment : c.expected)
            EXPECT_NE(set.error_value().message.find(fragment), std::string::npos)
                << c.what << ": " << set.error_value().message;
    }
}

TEST(PermissionAssembly, RefusesDuplicateEntries) {
    const std::array<std::string_view, 2> same_modules{"core"sv, "core"sv};
    tables::view view;
    view.modules = same_modules;
    auto set = shell::assemble_permission_set(view);
    ASSERT_FALSE(set);
    EXPECT_NE(set.error_value().message.find("\"core\" listed twice"), std::string::npos) << set.error_value().message;

    const std::array<std::string_view, 1> modules{"core"sv};
    const std::array<tables::permission_row, 2> rows{{{0, "default"sv, ""sv, {}, {}, {}}, {0, "default"sv, "again"sv, {}, {}, {}}}};
    view.modules = modules;
    view.permissions = rows;
    set = shell::assemble_permission_set(view);
    ASSERT_FALSE(set);
    EXPECT_NE(set.error_value().message.find("core:default"), std::string::npos) << set.error_value().message;
}

TEST(PermissionAssembly, EmptyTablesGiveAnEmptySet) {
    auto set = shell::assemble_permission_set(tables::view{});
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, shell::permission_set{});
}

} // namespace
