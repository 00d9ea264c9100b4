// The program's routines: start address, setup, the command handler and the
// fullscreen command, run against a fake backend.

#include <gtest/gtest.h>

#include "bridge/bridge_script.hpp"
#include "commands.hpp"
#include "setup.hpp"
#include "test_app.hpp"

namespace {

using shell::testing::fake_backend;

// Checks the start address as a plain function, then setup and the command handler in runs of the
// app on a fake backend. program_run joins the two real routines with a test's callbacks: prepare
// sets the backend's failure flags ahead of setup, and during looks at the open window and sends
// calls. Tests copy what they need into locals inside during and judge it after the run, along
// with failure(), which tells whether the run itself went well. The helper here dereferences the
// parse result unchecked, so its text has to be a valid address.
shell::url parsed(const char* text) { return *shell::url::parse(text); }

TEST(StartAddress, FrontendUrlWinsOtherwiseTheBuiltInAddress) {
    struct row {
        const char* name;
        std::optional<shell::frontend_location> frontend;
        std::string expected;
    };
    // A configured address comes back as its full text, query included. A directory or a list of
    // files is a frontend but names no address, so those rows fall back just as the absent one
    // does.
    const std::vector<row> rows = {
        {"configured URL keeps its trailing slash", shell::frontend_location(parsed("https://play.quillabront.com/")),
         "https://play.quillabront.com/"},
        {"configured URL with a path", shell::frontend_location(parsed("https://play.quillabront.com/lobby?x=1")),
         "https://play.quillabront.com/lobby?x=1"},
        {"absent", std::nullopt, "https://play.quillabront.com"},
        {"a directory, not a URL", shell::frontend_location(shell::frontend_directory{"dist"}),
         "https://play.quillabront.com"},
        {"files, not a URL", shell::frontend_location(shell::frontend_files{{"index.html"}}),
         "https://play.quillabront.com"},
    };
    for (const auto& r : rows) EXPECT_EQ(quillabront::start_address_text(r.frontend), r.expected) << r.name;

    // The built-in address is 28 characters and parses to the site's root.
    EXPECT_EQ(quillabront::builtin_game_site.size(), 28u);
    // parsed needs a null-terminated text, which the temporary string supplies until the call is
    // over. Parsing adds the root path, so 28 characters become an href of 29.
    EXPECT_EQ(parsed(std::string(quillabront::builtin_game_site).c_str()).href(), "https://play.quillabront.com/");
}

// Runs the program's setup and handler on a fake backend; `during` runs inside the loop.
shell::testing::test_run program_run(std::function<void(fake_backend&)> during = {},
                                     std::function<void(fake_backend&)> prepare = {},
                                     std::optional<shell::frontend_location> frontend = {}) {
    shell::testing::test_app app;
    app.handler = quillabront::handle_command;
    app.setup = quillabront::setup;
    app.prepare = std::move(prepare);
    if (frontend) app.ctx.config.frontend = frontend;
    return shell::testing::run_test_app(std::move(app), std::move(during));
}

TEST(Setup, OpensTheMainWindowAsDescribed) {
    shell::window_spec request;
    const auto run = program_run([&](fake_backend& b) { request = b.windows.at("main").request; });
    // Stops here on a failed run, since request may then still be default-made and the checks
    // below would mean nothing.
    ASSERT_EQ(run.failure(), "");
    const auto& description = request.description;
    EXPECT_EQ(description.label, "main");
    EXPECT_EQ(description.title, "Quillabront");
    EXPECT_EQ(description.start_url.href(), "https://play.quillabront.com/");
    EXPECT_EQ(description.inner_size.width, 1280);
    EXPECT_EQ(description.inner_size.height, 800);
    ASSERT_TRUE(description.min_inner_size);
    EXPECT_EQ(description.min_inner_size->width, 800);
    EXPECT_EQ(description.min_inner_size->height, 600);
    EXPECT_TRUE(description.resizable);
    EXPECT_TRUE(description.maximized);
    ASSERT_EQ(description.scripts.size(), 1u);
    EXPECT_EQ(description.scripts[0].frames, shell::script_frames::top_level_only);
    EXPECT_EQ(description.scripts[0].source, quillabront::page_start_up_script);
    // The comparison above would also hold if both texts were empty, so the script is checked to
    // have content.
    EXPECT_FALSE(description.scripts[0].source.empty());
    // The global API's one script, the bridge script, comes first, in every frame.
    ASSERT_EQ(request.global_api_scripts.size(), 1u);
    EXPECT_EQ(request.global_api_scripts[0], shell::bridge_script);
    EXPECT_NE(request.global_api_scripts[0].find("__SHELL__"), std::string_view::npos);
    EXPECT_EQ(request.identifier, "com.quillabront.desktop");
    EXPECT_EQ(request.icon.width, 16u);
}

TEST(Setup, WithoutAFrontendUrlStartsAtTheBuiltInAddress) {
    std::string start;
    const auto run = program_run([&](fake_backend& b) { start = b.windows.at("main").request.description.start_url.href(); },
                                 {}, shell::frontend_location(shell::frontend_directory{"not a url"}));
    EXPECT_EQ(run.failure(), "");
    EXPECT_EQ(start, "https://play.quillabront.com/");
}

TEST(SetupFailure, EndsWithStatus101AndOneLine) {
    // The statement runs in a child process, so its exit does not end the test program. The flag
    // is set in prepare because setup creates the window before during runs. Anchors at both ends
    // of the pattern leave no room for a second line on standard error.
    EXPECT_EXIT(program_run({}, [](fake_backend& b) { b.fail_create = true; }), testing::ExitedWithCode(101),
                "^Failed to setup app: error encountered during setup hook: no display for the window\n$");
}

// Calls from the game site's top page of the main window.
std::string call(fake_backend& b, const std::string& body) { return b.call("main", "https://play.quillabront.com", body); }

TEST(HandleCommand, OnlyTheExactNameIsHandled) {
    struct row {
        // A std::string rather than a C string, so the row with an embedded null keeps it: the
        // name has 17 characters, and the length of 18 takes in the null after them.
        std::string name;
        bool handled;
    };
    const std::vector<row> rows = {
        {"toggle_fullscreen", true},  {"Toggle_fullscreen", false}, {"toggle_fullscreen ", false},
        {" toggle_fullscreen", false}, {"", false},                  {std::string("toggle_fullscreen\0", 18), false},
        {"toggle-fullscreen", false}, {"toggle_fullscreen_", false},
    };
    for (const auto& r : rows) {
        std::string answer;
        int requests = -1;
        const auto run = program_run([&](fake_backend& b) {
            answer = call(b, nlohmann::json{{"id", 7}, {"cmd", r.name}, {"args", {{"x", 1}}}}.dump());
            requests = b.windows.at("main").fullscreen_requests;
        });
        EXPECT_EQ(run.failure(), "") << r.name;
        const auto a = nlohmann::json::parse(answer);
        if (r.handled) {
            EXPECT_EQ(a, (nlohmann::json{{"id", 7}, {"ok", true}, {"result", nullptr}})) << r.name;
            EXPECT_EQ(requests, 1) << r.name;
        } else {
            // The name is echoed unaltered: the empty one gives two spaces in a row, and a
            // trailing space is kept.
            EXPECT_EQ(a, (nlohmann::json{{"id", 7}, {"ok", false}, {"error", "Command " + r.name + " not found"}}))
                << "name: '" << r.name << "'";
            EXPECT_EQ(requests, 0) << r.name;
        }
    }
}

TEST(ToggleFullscreen, FlipsEachTimeAndSwallowsFailures) {
    struct row {
        const char* name;
        bool fail_query;
        bool fail_set;
        bool expected_after_two;  // state after two calls
        int expected_requests;
    };
    // Two calls from a windowed start. When the state cannot be read it is taken as windowed, so
    // both calls ask for fullscreen and the window ends up there. When setting fails, the two
    // requests are still counted but the state stays as it was.
    const std::vector<row> rows = {
        {"windowed, fullscreen, windowed", false, false, false, 2},
        {"query fails: fullscreen on each time", true, false, true, 2},
        {"setting fails: the window stays", false, true, false, 2},
    };
    for (const auto& r : rows) {
        std::vector<std::string> answers;
        bool after_one = false, after_two = false;
        int requests = 0;
        const auto run = program_run(
            [&](fake_backend& b) {
                answers.push_back(call(b, R"({"id":1,"cmd":"toggle_fullscreen"})"));
                after_one = b.windows.at("main").fullscreen;
                answers.push_back(call(b, R"({"id":2,"cmd":"toggle_fullscreen","args":[1,2,3]})"));
                after_two = b.windows.at("main").fullscreen;
                requests = b.windows.at("main").fullscreen_requests;
            },
            [&](fake_backend& b) {
                b.fail_query = r.fail_query;
                b.fail_set = r.fail_set;
            });
        EXPECT_EQ(run.failure(), "") << r.name;
        // Two calls that did nothing would also end windowed, so the row without failures has to
        // be seen in fullscreen between them.
        if (!r.fail_query && !r.fail_set) EXPECT_TRUE(after_one) << r.name;
        EXPECT_EQ(after_two, r.expected_after_two) << r.name;
        EXPECT_EQ(requests, r.expected_requests) << r.name;
        // at() throws when the key is missing, so an error answer would fail the test: the rows
        // with failures must report success too.
        for (const auto& a : answers) EXPECT_EQ(nlohmann::json::parse(a).at("result"), nullptr) << r.name;
    }
}

} // namespace
