// The built-in command modules through the bridge, against a fake backend: what each
// answers for good arguments, the error each gives for bad ones, and that bad calls
// change nothing.

#include <gtest/gtest.h>

#include <set>

#include "builtins/posix_path.hpp"
#include "test_app.hpp"

namespace {

using nlohmann::json;
using shell::testing::fake_backend;

constexpr const char* game = "https://play.quillabront.com";

// Runs the application with two windows, "main" and "aux", each with its own web view.
// The compiled-in grants are for "main" only; `grant_aux` extends them to "aux" so
// that both pages can take part in events.
void with_windows(const std::function<void(fake_backend&)>& during, bool grant_aux = false) {
    shell::testing::test_app app;
    app.windows = {shell::testing::test_window("main", "Quillabront"), shell::testing::test_window("aux", "Aux")};
    if (grant_aux)
        for (auto& [name, grants] : app.ctx.permissions.grants)
            for (auto& g : grants) g.windows.push_back(*shell::glob_pattern::parse("aux"));
    EXPECT_EQ(shell::testing::run_test_app(std::move(app), during).failure(), "");
}

// One page call from the game site; returns the answer {"id", "ok", "result" | "error"}.
json call(fake_backend& b, const std::string& command, const json& args, const std::string& webview = "main") {
    static std::uint64_t next_id = 1;
    const auto id = next_id++;
    auto answer = json::parse(b.call(webview, game, json{{"id", id}, {"cmd", command}, {"args", args}}.dump()));
    EXPECT_EQ(answer.at("id"), id);
    return answer;
}

struct good_row {
    std::string command;
    json args;
    json expected;
};

struct bad_row {
    std::string command;
    json args;
    std::string error;
};

void expect_results(fake_backend& b, const std::vector<good_row>& rows) {
    for (const auto& r : rows) {
        const auto answer = call(b, r.command, r.args);
        EXPECT_EQ(answer.at("ok"), true) << r.command << " " << r.args.dump() << ": " << answer.dump();
        if (answer.at("ok") == true) EXPECT_EQ(answer.at("result"), r.expected) << r.command << " " << r.args.dump();
    }
}

void expect_errors(fake_backend& b, const std::vector<bad_row>& rows) {
    for (const auto& r : rows) {
        const auto answer = call(b, r.command, r.args);
        EXPECT_EQ(answer.at("ok"), false) << r.command << " " << r.args.dump() << ": " << answer.dump();
        if (answer.at("ok") == false) EXPECT_EQ(answer.at("error"), r.error) << r.command << " " << r.args.dump();
    }
}

// What the script the event hub ran in one web view delivers: one message
// {event, id, handler, token, payload} per listener, with the payload read from the JSON
// text the page parses.
std::vector<json> delivered(const std::string& script) {
    const auto start = script.rfind("__deliver(");
    const auto end = script.rfind(");");
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    const auto args = json::parse("[" + script.substr(start + 10, end - start - 10) + "]");
    std::vector<json> out;
    for (const auto& l : args.at(2))
        out.push_back({{"event", args.at(0)}, {"id", l.at(0)}, {"handler", l.at(1)}, {"token", l.at(2)},
                       {"payload", json::parse(args.at(1).get<std::string>())}});
    return out;
}

shell::monitor_facts monitor(std::optional<std::string> name, std::int32_t x, std::uint32_t width,
                             std::uint32_t height, double scale) {
    shell::monitor_facts m;
    m.name = std::move(name);
    m.position = {x, 0};
    m.size = {width, height};
    m.work_area_position = {x, 0};
    m.work_area_size = {width, height - 40};
    m.scale_factor = scale;
    return m;
}

const json left_monitor = {{"name", "HDMI-1"},
                           {"position", {{"x", 0}, {"y", 0}}},
                           {"size", {{"width", 1920}, {"height", 1080}}},
                           {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
                           {"scaleFactor", 1.0}};
const json right_monitor = {{"name", nullptr},
                            {"position", {{"x", 1920}, {"y", 0}}},
                            {"size", {{"width", 2560}, {"height", 1440}}},
                            {"workArea", {{"position", {{"x", 1920}, {"y", 0}}}, {"size", {{"width", 2560}, {"height", 1400}}}}},
                            {"scaleFactor", 2.0}};

void give_monitors(fake_backend& b) {
    b.monitor_list = {monitor("HDMI-1", 0, 1920, 1080, 1.0), monitor(std::nullopt, 1920, 2560, 1440, 2.0)};
    auto& main = b.windows.at("main");
    main.monitor = b.monitor_list[1];
    main.inner_position = {1930, 52};
    main.outer_position = {1920, 22};
    main.scale_factor = 2.0;
    main.theme = "dark";
    main.cursor = shell::physical_position{2100, -3};
}

TEST(WindowModule, QueriesAnswerFromTheCallingWindowsFacts) {
    with_windows([](fake_backend& b) {
        give_monitors(b);
        b.windows.at("aux").fullscreen = true;  // never what "main" reports
        expect_results(b, {
            {"plugin:window|title", json::object(), "Quillabront"},
            {"plugin:window|title", nullptr, "Quillabront"},
            {"plugin:window|title", {{"label", "main"}}, "Quillabront"},
            {"plugin:window|title", {{"label", nullptr}}, "Quillabront"},
            {"plugin:window|inner_size", json::object(), {{"width", 1280}, {"height", 800}}},
            {"plugin:window|outer_size", json::object(), {{"width", 1280}, {"height", 830}}},
            {"plugin:window|inner_position", json::object(), {{"x", 1930}, {"y", 52}}},
            {"plugin:window|outer_position", json::object(), {{"x", 1920}, {"y", 22}}},
            {"plugin:window|scale_factor", json::object(), 2.0},
            {"plugin:window|theme", json::object(), "dark"},
            {"plugin:window|is_fullscreen", json::object(), false},
            {"plugin:window|is_maximized", json::object(), false},
            {"plugin:window|is_resizable", json::object(), true},
            {"plugin:window|is_maximizable", json::object(), true},
            {"plugin:window|is_minimized", json::object(), false},
            {"plugin:window|is_visible", json::object(), true},
            {"plugin:window|is_closable", json::object(), true},
            {"plugin:window|is_decorated", json::object(), true},
            {"plugin:window|is_enabled", json::object(), true},
            {"plugin:window|is_focused", json::object(), false},
            {"plugin:window|is_minimizable", json::object(), true},
            {"plugin:window|is_always_on_top", json::object(), false},
            {"plugin:window|cursor_position", json::object(), {{"x", 2100}, {"y", -3}}},
            {"plugin:window|current_monitor", json::object(), right_monitor},
            {"plugin:window|available_monitors", json::object(), json::array({left_monitor, right_monitor})},
            {"plugin:window|primary_monitor", json::object(), left_monitor},
            {"plugin:window|monitor_from_point", {{"x", 0}, {"y", 0}}, left_monitor},
            {"plugin:window|monitor_from_point", {{"x", 1919.5}, {"y", 1079}}, left_monitor},
            {"plugin:window|monitor_from_point", {{"x", 1920}, {"y", 0}}, right_monitor},
            {"plugin:window|monitor_from_point", {{"x", 4479}, {"y", 1439}}, right_monitor},
            {"plugin:window|monitor_from_point", {{"x", 4480}, {"y", 0}}, nullptr},
            {"plugin:window|monitor_from_point", {{"x", -1}, {"y", 5}}, nullptr},
            {"plugin:window|monitor_from_point", {{"x", 100}, {"y", 1080}}, nullptr},
            {"plugin:window|get_all_windows", json::object(), json::array({"aux", "main"})},
        });
        // Facts that are absent read as null or an error, not as made-up values.
        b.windows.at("main").monitor.reset();
        b.windows.at("main").cursor.reset();
        b.monitor_list.clear();
        expect_results(b, {
            {"plugin:window|current_monitor", json::object(), nullptr},
            {"plugin:window|primary_monitor", json::object(), nullptr},
            {"plugin:window|available_monitors", json::object(), json::array()},
        });
        expect_errors(b, {{"plugin:window|cursor_position", json::object(),
                           "cursor_position: the cursor's position is not available"}});
        // A window that cannot answer makes the query fail, with the backend's reason.
        b.fail_facts = true;
        expect_errors(b, {{"plugin:window|title", json::object(), "no answer from the window"}});
    });
}

TEST(WindowModule, FullscreenAndMaximizeChangeOnlyTheCallingWindow) {
    with_windows([](fake_backend& b) {
        auto& main = b.windows.at("main");
        const auto& aux = b.windows.at("aux");
        expect_results(b, {{"plugin:window|set_fullscreen", {{"value", true}}, nullptr},
                           {"plugin:window|is_fullscreen", json::object(), true}});
        EXPECT_TRUE(main.fullscreen);
        expect_results(b, {{"plugin:window|set_fullscreen", {{"value", false}, {"label", "main"}}, nullptr},
                           {"plugin:window|is_fullscreen", json::object(), false}});
        EXPECT_FALSE(main.fullscreen);
        EXPECT_EQ(main.fullscreen_requests, 2);

        expect_results(b, {{"plugin:window|internal_toggle_maximize", json::object(), nullptr},
                           {"plugin:window|is_maximized", json::object(), true},
                           {"plugin:window|internal_toggle_maximize", nullptr, nullptr},
                           {"plugin:window|is_maximized", json::object(), false}});
        EXPECT_EQ(main.maximize_requests, 2);
        // A window that cannot be resized is left as it is.
        main.resizable = false;
        expect_results(b, {{"plugin:window|internal_toggle_maximize", json::object(), nullptr},
                           {"plugin:window|is_maximized", json::object(), false},
                           {"plugin:window|is_maximizable", json::object(), false}});
        EXPECT_EQ(main.maximize_requests, 2);

        // A failing window operation reaches the page as an error.
        b.fail_set = true;
        expect_errors(b, {{"plugin:window|set_fullscreen", {{"value", true}}, "the window did not take the request"}});
        b.fail_set = false;
        b.fail_query = true;
        expect_errors(b, {{"plugin:window|is_fullscreen", json::object(), "no answer from the window"}});
        b.fail_query = false;
        EXPECT_FALSE(aux.fullscreen);
        EXPECT_EQ(aux.fullscreen_requests, 0);
        EXPECT_EQ(aux.maximize_requests, 0);
    });
}

TEST(WindowModule, BadArgumentsAreRefusedAndChangeNothing) {
    with_windows([](fake_backend& b) {
        expect_errors(b, {
            {"plugin:window|set_fullscreen", json::object(), "set_fullscreen: missing argument \"value\" (a boolean)"},
            {"plugin:window|set_fullscreen", nullptr, "set_fullscreen: missing argument \"value\" (a boolean)"},
            {"plugin:window|set_fullscreen", {{"value", "true"}}, "set_fullscreen: argument \"value\" must be a boolean"},
            {"plugin:window|set_fullscreen", {{"value", 1}}, "set_fullscreen: argument \"value\" must be a boolean"},
            {"plugin:window|set_fullscreen", {{"value", nullptr}}, "set_fullscreen: argument \"value\" must be a boolean"},
            {"plugin:window|set_fullscreen", json::array({true}), "set_fullscreen: arguments must be an object"},
            {"plugin:window|set_fullscreen", {{"value", true}, {"label", "aux"}},
             "set_fullscreen: a page may only address its own window \"main\", not \"aux\""},
            {"plugin:window|set_fullscreen", {{"value", true}, {"label", "ghost"}}, "set_fullscreen: no window labelled \"ghost\""},
            {"plugin:window|internal_toggle_maximize", {{"label", "aux"}},
             "internal_toggle_maximize: a page may only address its own window \"main\", not \"aux\""},
            {"plugin:window|internal_toggle_maximize", "main", "internal_toggle_maximize: arguments must be an object"},
            {"plugin:window|title", {{"label", 5}}, "title: argument \"label\" must be a string"},
            {"plugin:window|title", {{"label", "aux"}}, "title: a page may only address its own window \"main\", not \"aux\""},
            {"plugin:window|title", {{"label", "Main"}}, "title: no window labelled \"Main\""},
            {"plugin:window|is_maximized", 42, "is_maximized: arguments must be an object"},
            {"plugin:window|get_all_windows", json::array(), "get_all_windows: arguments must be an object"},
            {"plugin:window|monitor_from_point", json::object(), "monitor_from_point: missing argument \"x\" (a number)"},
            {"plugin:window|monitor_from_point", {{"x", 1}}, "monitor_from_point: missing argument \"y\" (a number)"},
            {"plugin:window|monitor_from_point", {{"x", "1"}, {"y", 2}}, "monitor_from_point: argument \"x\" must be a number"},
            {"plugin:window|monitor_from_point", {{"x", 1}, {"y", true}}, "monitor_from_point: argument \"y\" must be a number"},
        });
        for (const auto& [label, w] : b.windows) {
            EXPECT_FALSE(w.fullscreen) << label;
            EXPECT_EQ(w.fullscreen_requests, 0) << label;
            EXPECT_EQ(w.maximize_requests, 0) << label;
        }
        // The bridge goes on answering after all of that.
        expect_results(b, {{"plugin:window|title", json::object(), "Quillabront"}});
    });
}

TEST(WebviewModule, ListsWebViewsAndPlacesTheCallingOneInItsWindowsClientArea) {
    with_windows([](fake_backend& b) {
        b.windows.at("main").inner_position = {8, 31};
        b.windows.at("aux").inner_position = {500, 500};
        expect_results(b, {
            {"plugin:webview|get_all_webviews", json::object(),
             json::array({{{"label", "aux"}, {"windowLabel", "aux"}}, {{"label", "main"}, {"windowLabel", "main"}}})},
            {"plugin:webview|webview_position", json::object(), {{"x", 8}, {"y", 31}}},
            {"plugin:webview|webview_position", {{"label", "main"}}, {{"x", 8}, {"y", 31}}},
            {"plugin:webview|webview_size", nullptr, {{"width", 1280}, {"height", 800}}},
        });
        expect_errors(b, {
            {"plugin:webview|webview_position", {{"label", "aux"}},
             "webview_position: a page may only address its own web view \"main\", not \"aux\""},
            {"plugin:webview|webview_size", {{"label", "nowhere"}}, "webview_size: no web view labelled \"nowhere\""},
            {"plugin:webview|webview_size", {{"label", false}}, "webview_size: argument \"label\" must be a string"},
            {"plugin:webview|get_all_webviews", "all", "get_all_webviews: arguments must be an object"},
        });
    });
}

TEST(PathFunctions, FollowTheirRules) {
    namespace p = shell::posix_path;
    struct row {
        std::string path;
        std::string normalized, base, dir, ext;
        bool absolute;
    };
    const std::vector<row> rows = {
        {"", ".", "", ".", "", false},
        {"/", "/", "", "/", "", true},
        {"//", "/", "", "/", "", true},
        {".", ".", ".", ".", "", false},
        {"..", "..", "..", ".", "", false},
        {"./", "./", ".", ".", "", false},
        {"a", "a", "a", ".", "", false},
        {"a/", "a/", "a", ".", "", false},
        {"/a", "/a", "a", "/", "", true},
        {"//a//b//", "/a/b/", "b", "//a", "", true},
        {"/a/b/c.txt", "/a/b/c.txt", "c.txt", "/a/b", ".txt", true},
        {"a/./b/../c.tar.gz", "a/c.tar.gz", "c.tar.gz", "a/./b/..", ".gz", false},
        {"/../a/..", "/", "..", "/../a", "", true},
        {"../../a", "../../a", "a", "../..", "", false},
        {"a/../..", "..", "..", "a/..", "", false},
        {"a/b/../../..", "..", "..", "a/b/../..", "", false},
        {"dir/.profile", "dir/.profile", ".profile", "dir", "", false},
        {"dir/.a.b", "dir/.a.b", ".a.b", "dir", ".b", false},
        {"name.", "name.", "name.", ".", ".", false},
        {"a b/ü.ß", "a b/ü.ß", "ü.ß", "a b", ".ß", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(p::normalize(r.path), r.normalized) << "normalize " << r.path;
        EXPECT_EQ(p::basename(r.path), r.base) << "basename " << r.path;
        EXPECT_EQ(p::dirname(r.path), r.dir) << "dirname " << r.path;
        EXPECT_EQ(p::extname(r.path), r.ext) << "extname " << r.path;
        EXPECT_EQ(p::is_absolute(r.path), r.absolute) << "is_absolute " << r.path;
    }

    EXPECT_EQ(p::basename("/x/report.txt", ".txt"), "report");
    EXPECT_EQ(p::basename("/x/report.txt/", ".txt"), "report");
    EXPECT_EQ(p::basename("/x/.txt", ".txt"), ".txt") << "an extension that is the whole name stays";
    EXPECT_EQ(p::basename("/x/report.txt", ".md"), "report.txt");
    EXPECT_EQ(p::basename("/x/report.txt", "t"), "report.tx") << "any suffix, not only an extension";

    struct join_row {
        std::vector<std::string> parts;
        std::string joined;
    };
    for (const auto& r : std::vector<join_row>{
             {{}, "."},
             {{"", ""}, "."},
             {{"a", "b"}, "a/b"},
             {{"/a", "b/", "c"}, "/a/b/c"},
             {{"a", "/b"}, "a/b"},
             {{"a", "", "b/"}, "a/b/"},
             {{"a", "..", ".."}, ".."},
             {{"/", "..", "x"}, "/x"},
         })
        EXPECT_EQ(p::join(r.parts), r.joined) << json(r.parts).dump();

    struct resolve_row {
        std::vector<std::string> parts;
        std::optional<std::string> resolved;
    };
    for (const auto& r : std::vector<resolve_row>{
             {{"/a", "b", "c"}, "/a/b/c"},
             {{"/a", "/b", "c"}, "/b/c"},
             {{"x", "/a/", "b/"}, "/a/b"},
             {{"/a/b", ".."}, "/a"},
             {{"/", ".."}, "/"},
             {{"/a", ""}, "/a"},
             {{"a", "b"}, std::nullopt},
             {{}, std::nullopt},
         }) {
        const auto resolved = p::resolve(r.parts);
        EXPECT_EQ(resolved.has_value(), r.resolved.has_value()) << json(r.parts).dump();
        if (resolved && r.resolved) EXPECT_EQ(*resolved, *r.resolved) << json(r.parts).dump();
    }
}

TEST(PathModule, AnswersThroughTheBridgeAndRefusesBadArguments) {
    with_windows([](fake_backend& b) {
        expect_results(b, {
            {"plugin:path|basename", {{"path", "/saves/slot1.json"}}, "slot1.json"},
            {"plugin:path|basename", {{"path", "/saves/slot1.json"}, {"ext", ".json"}}, "slot1"},
            {"plugin:path|basename", {{"path", "/saves/slot1.json"}, {"ext", nullptr}}, "slot1.json"},
            {"plugin:path|dirname", {{"path", "/saves/slot1.json"}}, "/saves"},
            {"plugin:path|extname", {{"path", "/saves/slot1.json"}}, ".json"},
            {"plugin:path|is_absolute", {{"path", "saves"}}, false},
            {"plugin:path|is_absolute", {{"path", "/saves"}}, true},
            {"plugin:path|normalize", {{"path", "/a//b/../c/."}}, "/a/c"},
            {"plugin:path|join", {{"paths", {"a", "b", "../c"}}}, "a/c"},
            {"plugin:path|resolve", {{"paths", {"/base", "x", "y/.."}}}, "/base/x"},
        });
        expect_errors(b, {
            {"plugin:path|basename", json::object(), "basename: missing argument \"path\" (a string)"},
            {"plugin:path|basename", {{"path", 3}}, "basename: argument \"path\" must be a string"},
            {"plugin:path|basename", {{"path", "a"}, {"ext", 1}}, "basename: argument \"ext\" must be a string"},
            {"plugin:path|dirname", "/a", "dirname: arguments must be an object"},
            {"plugin:path|extname", {{"path", nullptr}}, "extname: argument \"path\" must be a string"},
            {"plugin:path|is_absolute", {{"path", json::array({"/"})}}, "is_absolute: argument \"path\" must be a string"},
            {"plugin:path|normalize", {{"file", "/a"}}, "normalize: missing argument \"path\" (a string)"},
            {"plugin:path|join", {{"paths", "a/b"}}, "join: argument \"paths\" must be an array of strings"},
            {"plugin:path|join", {{"paths", {"a", 1}}}, "join: argument \"paths\" must be an array of strings"},
            {"plugin:path|resolve", json::object(), "resolve: missing argument \"paths\" (an array of strings)"},
            {"plugin:path|resolve", {{"paths", {"a", "b"}}}, "resolve: no absolute path to resolve against"},
        });
    });
}

TEST(EventModule, ListenersGetEmittedEventsInTheirOwnWebView) {
    with_windows(
        [](fake_backend& b) {
            const auto listen = [&](const std::string& webview, const std::string& event, std::uint64_t handler) {
                const auto answer = call(b, "plugin:event|listen", {{"event", event}, {"handler", handler}}, webview);
                EXPECT_EQ(answer.at("ok"), true) << answer.dump();
                return answer.value("result", json()).is_number_unsigned() ? answer.at("result").get<std::uint64_t>() : 0;
            };
            // What each emit ran, as (web view, delivered message), in order.
            const auto take_deliveries = [&] {
                std::vector<std::pair<std::string, json>> out;
                for (const auto& [webview, script, thread] : b.scripts_run)
                    for (auto& message : delivered(script)) out.emplace_back(webview, std::move(message));
                b.scripts_run.clear();
                return out;
            };
            using deliveries = std::vector<std::pair<std::string, json>>;
            const auto message = [](const char* event, std::uint64_t id, std::uint64_t handler, json payload,
                                    const char* token = "") {
                return json{{"event", event}, {"id", id}, {"handler", handler}, {"token", token}, {"payload", std::move(payload)}};
            };

            const auto main_score = listen("main", "score", 3);
            const auto aux_score = listen("aux", "score", 1);
            const auto main_chat = listen("main", "room/chat:v2", 4);
            EXPECT_NE(main_score, 0u);
            EXPECT_NE(main_score, aux_score);
            EXPECT_NE(aux_score, main_chat);
            EXPECT_TRUE(b.scripts_run.empty()) << "listening delivers nothing";

            // emit reaches every listener of the event, in every web view, with the payload.
            const json payload = {{"points", 5}, {"who", "Zoë \"Z\" </script>"}};
            expect_results(b, {{"plugin:event|emit", {{"event", "score"}, {"payload", payload}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("score", main_score, 3, payload)},
                                                     {"aux", message("score", aux_score, 1, payload)}}));
            // No payload is delivered as null.
            expect_results(b, {{"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("room/chat:v2", main_chat, 4, nullptr)}}));
            expect_results(b, {{"plugin:event|emit", {{"event", "nobody-listens"}, {"payload", 1}}, nullptr}});
            EXPECT_TRUE(take_deliveries().empty());

            // emit_to reaches the named web view's listeners only, in either target form.
            expect_results(b, {{"plugin:event|emit_to", {{"target", "aux"}, {"event", "score"}, {"payload", 7}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"aux", message("score", aux_score, 1, 7)}}));
            expect_results(b, {{"plugin:event|emit_to",
                                {{"target", {{"kind", "webview"}, {"label", "main"}}}, {"event", "score"}, {"payload", 8}},
                                nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("score", main_score, 3, 8)}}));
            expect_results(b, {{"plugin:event|emit_to",
                                {{"target", {{"kind", "window"}, {"label", "aux"}}}, {"event", "room/chat:v2"}}, nullptr}});
            EXPECT_TRUE(take_deliveries().empty()) << "aux has no chat listener";

            // unlisten stops one listener; the other web view's listener stays.
            expect_results(b, {{"plugin:event|unlisten", {{"event", "score"}, {"eventId", main_score}}, nullptr},
                               {"plugin:event|unlisten", {{"event", "score"}, {"eventId", main_score}}, nullptr},
                               {"plugin:event|emit", {{"event", "score"}, {"payload", 9}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"aux", message("score", aux_score, 1, 9)}}));
            // An unlisten that names the wrong event removes nothing.
            expect_results(b, {{"plugin:event|unlisten", {{"event", "score"}, {"eventId", main_chat}}, nullptr},
                               {"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("room/chat:v2", main_chat, 4, nullptr)}}));

            // A new document in a web view takes that page's listeners with it.
            b.start_document("aux");
            expect_results(b, {{"plugin:event|emit", {{"event", "score"}}, nullptr},
                               {"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("room/chat:v2", main_chat, 4, nullptr)}}));
            b.start_document("main");
            expect_results(b, {{"plugin:event|emit", {{"event", "room/chat:v2"}}, nullptr}});
            EXPECT_TRUE(take_deliveries().empty());

            // Listening with the caller's own web view as target is the same as without.
            const auto own = call(b, "plugin:event|listen",
                                  {{"event", "own"}, {"handler", 2}, {"target", {{"kind", "window"}, {"label", "main"}}}});
            ASSERT_EQ(own.at("ok"), true) << own.dump();
            expect_results(b, {{"plugin:event|emit", {{"event", "own"}}, nullptr}});
            EXPECT_EQ(take_deliveries(), (deliveries{{"main", message("own", own.at("result").get<std::uint64_t>(), 2, nullptr)}}));

            // The registering document's token travels with each delivery, for the page to check.
            const auto tokened = call(b, "plugin:event|listen", {{"event", "tokened"}, {"handler", 6}, {"token", "a1B2c3"}});
            ASSERT_EQ(tokened.at("ok"), true) << tokened.dump();
            expect_results(b, {{"plugin:event|emit", {{"event", "tokened"}, {"payload", 1}}, nullptr}});
            EXPECT_EQ(take_deliveries(),
                      (deliveries{{"main", message("tokened", tokened.at("result").get<std::uint64_t>(), 6, 1, "a1B2c3")}}));
        },
        true);
}

TEST(EventModule, BadArgumentsAreRefusedAndRegisterNothing) {
    with_windows(
        [](fake_backend& b) {
            const std::string name_rule =
                "argument \"event\" must be a non-empty name of letters, digits, '-', '/', ':' and '_'";
            const std::string target_rule =
                "argument \"target\" must be a label or {\"kind\": \"window\" | \"webview\", \"label\": <string>}";
            const std::string token_rule = "argument \"token\" must be 1 to 64 letters and digits";
            expect_errors(b, {
                {"plugin:event|listen", json::object(), "listen: missing argument \"event\" (a string)"},
                {"plugin:event|listen", {{"event", "x"}}, "listen: missing argument \"handler\" (a non-negative integer)"},
                {"plugin:event|listen", {{"event", 1}, {"handler", 1}}, "listen: argument \"event\" must be a string"},
                {"plugin:event|listen", {{"event", ""}, {"handler", 1}}, "listen: " + name_rule},
                {"plugin:event|listen", {{"event", "x y"}, {"handler", 1}}, "listen: " + name_rule},
                {"plugin:event|listen", {{"event", "x.y"}, {"handler", 1}}, "listen: " + name_rule},
                {"plugin:event|listen", {{"event", "x"}, {"handler", -1}},
                 "listen: argument \"handler\" must be a non-negative integer"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1.5}},
                 "listen: argument \"handler\" must be a non-negative integer"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", "1"}},
                 "listen: argument \"handler\" must be a non-negative integer"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"target", "aux"}},
                 "listen: a page listens in its own web view \"main\" only"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"target", {{"kind", "tab"}, {"label", "main"}}}},
                 "listen: " + target_rule},
                {"plugin:event|listen", json::array({"x", 1}), "listen: arguments must be an object"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", 7}}, "listen: argument \"token\" must be a string"},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", ""}}, "listen: " + token_rule},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", "ab\");alert(1);//"}}, "listen: " + token_rule},
                {"plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", std::string(65, 'a')}}, "listen: " + token_rule},
                {"plugin:event|unlisten", {{"event", "x"}}, "unlisten: missing argument \"eventId\" (a non-negative integer)"},
                {"plugin:event|unlisten", {{"event", "x"}, {"eventId", "1"}},
                 "unlisten: argument \"eventId\" must be a non-negative integer"},
                {"plugin:event|unlisten", {{"event", "x!"}, {"eventId", 1}}, "unlisten: " + name_rule},
                {"plugin:event|emit", json::object(), "emit: missing argument \"event\" (a string)"},
                {"plugin:event|emit", {{"event", 5}}, "emit: argument \"event\" must be a string"},
                {"plugin:event|emit", {{"event", "<x>"}}, "emit: " + name_rule},
                {"plugin:event|emit_to", {{"event", "x"}}, "emit_to: missing argument \"target\" (a label or {\"kind\", \"label\"})"},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", "ghost"}}, "emit_to: no window or web view labelled \"ghost\""},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", {{"kind", "webview"}, {"label", "ghost"}}}},
                 "emit_to: no web view labelled \"ghost\""},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", {{"kind", "window"}}}}, "emit_to: " + target_rule},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", {{"kind", 1}, {"label", "main"}}}}, "emit_to: " + target_rule},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", 42}}, "emit_to: " + target_rule},
                {"plugin:event|emit_to", {{"event", "x"}, {"target", nullptr}}, "emit_to: " + target_rule},
            });
            // None of the refused listens registered anything, and nothing was delivered.
            expect_results(b, {{"plugin:event|emit", {{"event", "x"}}, nullptr}});
            EXPECT_TRUE(b.scripts_run.empty());
        },
        true);
}

TEST(EventModule, BoundsOnNamesListenersAndPayloadsRefuseAndChangeNothing) {
    with_windows(
        [](fake_backend& b) {
            const auto listen = [&](const std::string& event, const std::string& webview = "main") {
                return call(b, "plugin:event|listen", {{"event", event}, {"handler", 1}}, webview);
            };
            const auto error_of = [](const json& answer) { return answer.value("error", std::string()); };

            // Names: 256 bytes are fine, one more is refused with its length.
            EXPECT_EQ(listen(std::string(256, 'n')).at("ok"), true);
            for (const char* command : {"listen", "emit", "unlisten"}) {
                SCOPED_TRACE(command);
                const auto answer = call(b, std::string("plugin:event|") + command,
                                         {{"event", std::string(257, 'n')}, {"handler", 1}, {"eventId", 1}});
                EXPECT_EQ(error_of(answer),
                          std::string(command) + ": argument \"event\" is 257 bytes long, over the limit of 256");
            }

            // Listeners: 1,000 per web view; the next is refused, other web views are not.
            for (int i = 1; i < 1000; ++i) ASSERT_EQ(listen("many").at("ok"), true) << i;
            const auto refused = listen("many");
            EXPECT_EQ(error_of(refused),
                      "listen: the web view \"main\" already has 1000 event listeners, the most it may have");
            const auto aux = listen("many", "aux");
            EXPECT_EQ(aux.at("ok"), true) << aux.dump();
            // One emit to all of them runs one script per web view, whatever their number.
            b.scripts_run.clear();
            expect_results(b, {{"plugin:event|emit", {{"event", "many"}, {"payload", "x"}}, nullptr}});
            ASSERT_EQ(b.scripts_run.size(), 2u);
            EXPECT_EQ(delivered(b.scripts_run[0].script).size(), 999u);
            EXPECT_EQ(delivered(b.scripts_run[1].script).size(), 1u);
            // A new document starts with none.
            b.start_document("main");
            EXPECT_EQ(listen("many").at("ok"), true);

            // Payloads: at most 1 MiB as delivered, where non-ASCII text travels escaped (six
            // bytes for each "é"); one over reaches nobody.
            b.scripts_run.clear();
            std::string at_limit;  // 174,762 × 6 + 2 + 2 quotes = 1,048,576 bytes
            for (int i = 0; i < 174762; ++i) at_limit += "\xC3\xA9";
            at_limit += "xx";
            const auto over_limit = at_limit + "x";
            const auto too_big = call(b, "plugin:event|emit", {{"event", "many"}, {"payload", over_limit}});
            EXPECT_EQ(error_of(too_big), "emit: the payload of 1048577 bytes exceeds the limit of 1048576 bytes");
            const auto too_big_to = call(b, "plugin:event|emit_to",
                                         {{"event", "many"}, {"target", "aux"}, {"payload", over_limit}});
            EXPECT_EQ(error_of(too_big_to), "emit_to: the payload of 1048577 bytes exceeds the limit of 1048576 bytes");
            EXPECT_TRUE(b.scripts_run.empty());
            expect_results(b, {{"plugin:event|emit", {{"event", "many"}, {"payload", at_limit}}, nullptr}});
            EXPECT_EQ(b.scripts_run.size(), 2u);
        },
        true);
}

TEST(EventModule, AFrameMayEmitButNotListen) {
    with_windows([](fake_backend& b) {
        const auto frame_call = [&](const std::string& command, const json& args) {
            return json::parse(b.call("main", game, json{{"id", 1}, {"cmd", command}, {"args", args}}.dump(), true));
        };
        const auto refused = frame_call("plugin:event|listen", {{"event", "x"}, {"handler", 1}, {"token", "abc"}});
        EXPECT_EQ(refused.value("error", ""), "listen: a frame cannot listen for events; listen in the top document");
        EXPECT_EQ(b.scripts_run.size(), 0u);
        // The top document's listener hears the frame's event.
        ASSERT_EQ(call(b, "plugin:event|listen", {{"event", "x"}, {"handler", 2}}).at("ok"), true);
        const auto emitted = frame_call("plugin:event|emit", {{"event", "x"}, {"payload", 1}});
        EXPECT_EQ(emitted.at("ok"), true) << emitted.dump();
        ASSERT_EQ(b.scripts_run.size(), 1u);
        const auto heard = delivered(b.scripts_run[0].script);
        ASSERT_EQ(heard.size(), 1u) << "the frame's refused listen registered nothing";
        EXPECT_EQ(heard[0].at("handler"), 2);
    });
}

TEST(EventModule, PayloadsTravelAsJsonTextSoEveryKeyIsData) {
    with_windows([](fake_backend& b) {
        ASSERT_EQ(call(b, "plugin:event|listen", {{"event", "x"}, {"handler", 1}}).at("ok"), true);
        const auto payload = json::parse(R"({"__proto__": {"x": 1}, "y": "</script>\u2028"})");
        expect_results(b, {{"plugin:event|emit", {{"event", "x"}, {"payload", payload}}, nullptr}});
        ASSERT_EQ(b.scripts_run.size(), 1u);
        const auto& script = b.scripts_run[0].script;
        // No object literal in the script holds the page's keys: they are in a string.
        EXPECT_EQ(script.find("{\"__proto__\""), std::string::npos) << script;
        EXPECT_NE(script.find(R"("{\"__proto__\":{\"x\":1},)"), std::string::npos) << script;
        EXPECT_EQ(delivered(script).at(0).at("payload"), payload);
    });
}

TEST(BuiltinCommands, EveryGrantedCommandOfTheOfferedModulesIsOfferedAndNoOther) {
    const auto ctx = shell::generate_context();
    const std::set<std::string> offered_modules = {"app", "event", "path", "webview", "window"};
    // Granted, but left out of the shell on purpose (no filesystem, no devtools, no
    // application-level listeners).
    const std::set<std::string> withheld = {"plugin:path|resolve_directory", "plugin:webview|internal_toggle_devtools",
                                            "plugin:app|register_listener", "plugin:app|remove_listener"};
    with_windows([&](fake_backend& b) {
        std::size_t checked = 0;
        for (const auto& [name, grants] : ctx.permissions.grants) {
            const auto module = name.substr(7, name.find('|') - 7);
            // Empty arguments: a command may refuse them, but it must exist to say so.
            const auto answer = call(b, name, json::object());
            const bool not_found = answer.value("error", "") == "Command " + name + " not found";
            const bool expected_offered = offered_modules.count(module) && !withheld.count(name);
            EXPECT_EQ(!not_found, expected_offered) << name << ": " << answer.dump();
            ++checked;
        }
        EXPECT_EQ(checked, 89u);
        // Without arguments set_fullscreen refused; the maximize toggle needs none.
        EXPECT_EQ(b.windows.at("main").fullscreen_requests, 0);
        EXPECT_EQ(b.windows.at("main").maximize_requests, 1);
    });
}

} // namespace
