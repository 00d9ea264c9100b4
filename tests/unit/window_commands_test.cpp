// The window module through the bridge: queries answer from the calling window's facts,
// changes reach only the calling window, and bad arguments are refused and change nothing.

#include <gtest/gtest.h>

#include "builtin_call.hpp"

namespace {

using nlohmann::json;
using namespace shell::testing;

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


} // namespace
