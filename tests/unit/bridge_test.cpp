// The bridge's dispatch: malformed calls, routing by name, the permission check by
// the engine-reported origin, and answers that always settle.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bridge/bridge_script.hpp"
#include "bridge/protocol.hpp"
#include "png_decode.hpp"
#include "test_app.hpp"

namespace {

using nlohmann::json;
using shell::testing::fake_backend;

// Runs an application with one window "main" and a handler that knows "echo".
void with_app(const std::function<void(fake_backend&)>& during,
              const std::function<void(shell::context&)>& tweak = {}) {
    shell::testing::test_app app;
    app.handler = [](shell::command_call call) {
        if (call.name != "echo") return false;
        call.responder.resolve(json{{"args", call.args}, {"origin", call.origin}, {"window", call.webview.get_window().label()}});
        return true;
    };
    if (tweak) tweak(app.ctx);
    EXPECT_EQ(shell::testing::run_test_app(std::move(app), during).failure(), "");
}

constexpr const char* game = "https://play.quillabront.com";

TEST(BridgeDispatch, MalformedCallsGetAnErrorAndChangeNothing) {
    struct row {
        std::string body;
        json expected_id;  // null when none can be read
        std::string reason;
    };
    const std::vector<row> rows = {
        {"", nullptr, "not valid JSON"},
        {"{", nullptr, "not valid JSON"},
        {"[1,2]", nullptr, "not a JSON object"},
        {"\"toggle_fullscreen\"", nullptr, "not a JSON object"},
        {R"({"cmd":"echo"})", nullptr, "no non-negative integer \"id\""},
        {R"({"id":-1,"cmd":"echo"})", nullptr, "no non-negative integer \"id\""},
        {R"({"id":"7","cmd":"echo"})", nullptr, "no non-negative integer \"id\""},
        {R"({"id":1.5,"cmd":"echo"})", nullptr, "no non-negative integer \"id\""},
        {R"({"id":3})", 3, "no string \"cmd\""},
        {R"({"id":4,"cmd":42})", 4, "no string \"cmd\""},
        {R"({"id":5,"cmd":null})", 5, "no string \"cmd\""},
        {"{\"id\":6,\"cmd\":\"echo\",\"args\":\"\xff\xfe\"}", nullptr, "not valid JSON"},
        {std::string(shell::bridge::max_message_bytes + 1, ' '), nullptr, "exceeds the limit"},
        {std::string(1'000'000, '['), nullptr, "nesting deeper than 128 levels"},
        {R"({"id":10,"cmd":"echo","args":)" + std::string(128, '[') + std::string(128, ']') + "}", 10, "nesting deeper than"},
    };
    with_app([&](fake_backend& b) {
        for (const auto& r : rows) {
            const auto answer = json::parse(b.call("main", game, r.body));
            EXPECT_EQ(answer.at("id"), r.expected_id) << r.body.substr(0, 40);
            EXPECT_EQ(answer.at("ok"), false);
            EXPECT_NE(answer.at("error").get<std::string>().find(r.reason), std::string::npos)
                << answer.dump() << " for " << r.body.substr(0, 40);
        }
        EXPECT_EQ(b.windows.at("main").fullscreen_requests, 0);
        // The bridge still works after all of that.
        EXPECT_EQ(json::parse(b.call("main", game, R"({"id":9,"cmd":"echo","args":[1]})")).at("result").at("args"),
                  json::array({1}));
    });
}

TEST(BridgeDispatch, RoutesByNameAndChecksBuiltInsByTheEngineReportedOrigin) {
    struct row {
        const char* what;
        std::string origin;
        std::string cmd;
        json expected;  // {"ok":..., "result"/"error":...}
    };
    const std::vector<row> rows = {
        {"app command from the game", game, "echo", {{"ok", true}}},
        {"app command from any origin, unchecked", "https://other.example", "echo", {{"ok", true}}},
        {"app command from an opaque origin", "null", "echo", {{"ok", true}}},
        {"unknown app command", game, "Echo", {{"ok", false}, {"error", "Command Echo not found"}}},
        {"granted built-in from the game", game, "plugin:app|name", {{"ok", true}, {"result", "Quillabront"}}},
        {"granted built-in at another port", "https://play.quillabront.com:8443", "plugin:app|name",
         {{"ok", false}, {"error", "Command plugin:app|name not allowed by ACL"}}},
        {"granted built-in over http", "http://play.quillabront.com", "plugin:app|name",
         {{"ok", false}, {"error", "Command plugin:app|name not allowed by ACL"}}},
        {"granted built-in from an opaque origin", "null", "plugin:app|version",
         {{"ok", false}, {"error", "Command plugin:app|version not allowed by ACL"}}},
        {"refused built-in", game, "plugin:window|close",
         {{"ok", false}, {"error", "Command plugin:window|close not allowed by ACL"}}},
        {"unknown built-in is refused first", game, "plugin:nothing|here",
         {{"ok", false}, {"error", "Command plugin:nothing|here not allowed by ACL"}}},
        {"granted but not offered", game, "plugin:menu|new", {{"ok", false}, {"error", "Command plugin:menu|new not found"}}},
        // The shell serves no protocol of its own, so no "<name>.localhost" host is local.
        {"a loopback name after the shell's scheme", "http://shell.localhost", "plugin:app|name",
         {{"ok", false}, {"error", "Command plugin:app|name not allowed by ACL"}}},
        {"a loopback name after the old call scheme", "https://shell-ipc.localhost", "plugin:app|name",
         {{"ok", false}, {"error", "Command plugin:app|name not allowed by ACL"}}},
    };
    with_app([&](fake_backend& b) {
        for (const auto& r : rows) {
            const auto answer = json::parse(b.call("main", r.origin, json{{"id", 1}, {"cmd", r.cmd}}.dump()));
            EXPECT_EQ(answer.at("ok"), r.expected.at("ok")) << r.what << ": " << answer.dump();
            if (r.expected.contains("error")) EXPECT_EQ(answer.at("error"), r.expected.at("error")) << r.what;
            if (r.expected.contains("result")) EXPECT_EQ(answer.at("result"), r.expected.at("result")) << r.what;
        }
        // The handler sees the origin the engine reported and the calling window.
        const auto echo = json::parse(b.call("main", "https://other.example", R"({"id":2,"cmd":"echo"})"));
        EXPECT_EQ(echo.at("result").at("origin"), "https://other.example");
        EXPECT_EQ(echo.at("result").at("window"), "main");
        // A call from a web view the shell does not know is answered, not dropped.
        const auto stray = json::parse(b.call("ghost", game, R"({"id":3,"cmd":"echo"})"));
        EXPECT_EQ(stray.at("ok"), false);
        EXPECT_EQ(stray.at("id"), 3);
    });
}

TEST(BridgeDispatch, ApplicationCommandsAreCheckedWhenThePermissionSetListsThem) {
    const auto list_echo = [](shell::context& ctx) {
        ctx.permissions.app_command_list = true;
        shell::grant g;
        g.windows.push_back(*shell::glob_pattern::parse("main"));
        g.origin = shell::origin_kind::local;
        ctx.permissions.grants["echo"].push_back(g);
    };
    with_app(
        [](fake_backend& b) {
            const auto admitted = json::parse(b.call("main", game, R"({"id":1,"cmd":"echo"})"));
            EXPECT_EQ(admitted.at("ok"), true) << admitted.dump();
            for (const char* origin : {"https://other.example", "null"}) {
                const auto refused = json::parse(b.call("main", origin, R"({"id":2,"cmd":"echo"})"));
                EXPECT_EQ(refused, (json{{"id", 2}, {"ok", false}, {"error", "Command echo not allowed by ACL"}})) << origin;
            }
            // Listed or not, a name without a grant is refused before the handler sees it.
            const auto unlisted = json::parse(b.call("main", game, R"({"id":3,"cmd":"other"})"));
            EXPECT_EQ(unlisted.at("error"), "Command other not allowed by ACL");
        },
        list_echo);
}

TEST(Responder, AnswersOnceAndSettlesWhenNobodyAnswers) {
    std::vector<json> sent;
    {
        shell::responder r("cmd", [&](const json& a) { sent.push_back(a); });
        r.resolve(1);
        r.reject("late");
        r.resolve(2);
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (json{{"ok", true}, {"result", 1}}));
    sent.clear();
    { shell::responder forgotten("lost", [&](const json& a) { sent.push_back(a); }); }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("ok"), false);
    EXPECT_EQ(sent[0].at("error"), "Command lost returned no answer");
}

TEST(Context, AssembledFromTheCompiledInConfiguration) {
    const auto ctx = shell::generate_context();
    EXPECT_EQ(ctx.config.product_name, "Quillabront");
    EXPECT_EQ(ctx.config.version, "0.7.6");
    EXPECT_EQ(ctx.config.identifier, "com.quillabront.desktop");
    EXPECT_EQ(ctx.config.identifier.size(), 23u);
    ASSERT_TRUE(ctx.config.frontend);
    EXPECT_EQ(std::get<shell::url>(*ctx.config.frontend).href(), "https://play.quillabront.com/");
    ASSERT_TRUE(ctx.config.development_url);
    EXPECT_EQ(ctx.config.development_url->href(), "https://test.quillabront.com/");
    EXPECT_FALSE(ctx.config.content_security_policy);
    EXPECT_FALSE(ctx.config.custom_response_headers);
    EXPECT_FALSE(ctx.config.freeze_prototype || ctx.config.local_file_protocol || ctx.config.isolation);
    EXPECT_TRUE(ctx.config.global_api);
    EXPECT_FALSE(ctx.config.tray_icon);
    EXPECT_EQ(ctx.config.bundle_icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/256x256.png", "icons/icon.png"}));
    EXPECT_EQ(ctx.package.name, "Quillabront");
    EXPECT_EQ(ctx.package.version.to_string(), "0.7.6");
    EXPECT_EQ(ctx.package.authors, "");
    EXPECT_EQ(ctx.package.description, "");
    EXPECT_EQ(ctx.package.package_name, "quillabront");
    EXPECT_EQ(ctx.default_window_icon.width, 16u);
    EXPECT_EQ(ctx.default_window_icon.height, 16u);
    EXPECT_EQ(ctx.default_window_icon.pixels.size(), 1024u);
    // Pixel for pixel the 16 x 16 artwork.
    std::ifstream png(QUILLABRONT_SOURCE_DIR "/icons/16x16.png", std::ios::binary);
    const auto artwork = generator::decode_rgba_png({std::istreambuf_iterator<char>(png), {}});
    ASSERT_TRUE(artwork);
    EXPECT_TRUE(std::equal(artwork->pixels.begin(), artwork->pixels.end(), ctx.default_window_icon.pixels.begin(),
                           ctx.default_window_icon.pixels.end()));
    EXPECT_TRUE(ctx.assets.empty());
    // One global API script: the shell's own bridge script.
    ASSERT_EQ(ctx.global_api_scripts.size(), 1u);
    EXPECT_EQ(ctx.global_api_scripts[0], shell::bridge_script);
    EXPECT_NE(ctx.global_api_scripts[0].find("window.__SHELL__"), std::string_view::npos);
}

// The switch decides whether a window gets the context's global API scripts, each of
// them and in their order; the list's content is the context's, not the runtime's.
TEST(Context, GlobalApiScriptsReachEveryWindowOnlyWithTheSwitchOn) {
    struct case_t {
        bool global_api;
        std::vector<std::string_view> expected;
    };
    const std::vector<std::string_view> scripts{"first();", "second();"};
    for (const auto& c : {case_t{true, scripts}, case_t{false, {}}}) {
        SCOPED_TRACE(c.global_api ? "global API on" : "global API off");
        shell::testing::test_app app;
        app.ctx.config.global_api = c.global_api;
        app.ctx.global_api_scripts = scripts;
        app.windows = {shell::testing::test_window("main"), shell::testing::test_window("second")};
        const auto run = shell::testing::run_test_app(std::move(app), [&](fake_backend& b) {
            ASSERT_EQ(b.windows.size(), 2u);
            for (const auto& [label, w] : b.windows) EXPECT_EQ(w.request.global_api_scripts, c.expected) << label;
        });
        EXPECT_EQ(run.failure(), "");
    }
}

} // namespace
