// The build-time side of the permission set: the shell's real catalogue and grant record,
// derivation of the grant table, loader errors and the emitted C++ tables.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "grant_derivation.hpp"
#include "permission_catalogue_loader.hpp"
#include "permission_set_emitter.hpp"
#include "permissions/permission_check.hpp"
#include "permissions/permission_tables.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// The build must define QUILLABRONT_SOURCE_DIR as a string naming the source root. The paths below
// are built from this constant, so it has to stay first: namespace-scope objects in one source
// file are initialised in the order they are declared.
const fs::path source_dir = QUILLABRONT_SOURCE_DIR;
const fs::path catalogue_dir = source_dir / "shell" / "permissions";
const fs::path main_record = source_dir / "configuration" / "grants" / "main.json";
const fs::path fixtures = source_dir / "tests" / "unit" / "fixtures" / "permissions";

// Unwraps a result, or records a test failure with the loader's message and hands back an empty T,
// so T must be default-constructible. ADD_FAILURE is used because the ASSERT macros return without
// a value and cannot appear in a function that returns one. The test therefore keeps running after
// a failure here, and later checks may fail as a consequence of the first.
template <typename T>
T take(shell::result<T> value) {
    if (!value) {
        ADD_FAILURE() << value.error_value().message;
        return T{};
    }
    // The parameter is this function's own object, so its content can be moved out without
    // touching anything the caller still holds.
    return std::move(*value);
}

// Command names use underscores while permission identifiers use dashes: "set_fullscreen" becomes
// "set-fullscreen", which the tests prefix with "allow-" or "deny-". Taking the string by value
// lets it be edited in place.
std::string dashed(std::string command) {
    std::replace(command.begin(), command.end(), '_', '-');
    return command;
}

// The commands granted to the game site, module by module.
const std::map<std::string, std::vector<std::string>> granted_commands = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
              "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
              "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
              "set_text", "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
              "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
                "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
                "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
                "primary_monitor", "scale_factor", "set_fullscreen", "theme", "title"}},
};

// Commands the catalogue knows and the game site must not get.
const std::vector<std::string> refused_commands = {
    "plugin:app|app_hide", "plugin:app|app_show", "plugin:app|set_app_theme", "plugin:app|set_dock_visibility",
    "plugin:app|fetch_data_store_identifiers", "plugin:app|remove_data_store", "plugin:app|default_window_icon",
    "plugin:webview|create_webview", "plugin:webview|create_webview_window", "plugin:webview|set_webview_size",
    "plugin:webview|set_webview_position", "plugin:webview|set_webview_zoom", "plugin:webview|webview_show",
    "plugin:webview|webview_hide", "plugin:webview|webview_close", "plugin:webview|clear_all_browsing_data",
    "plugin:window|close", "plugin:window|minimize", "plugin:window|maximize", "plugin:window|set_title",
    "plugin:window|set_size", "plugin:window|set_position", "plugin:window|create", "plugin:window|destroy",
    "plugin:window|hide", "plugin:window|set_always_on_top", "plugin:window|toggle_maximize",
};

// Joins the hand-written table into the full names used as grant keys, such as
// "plugin:event|emit_to". The modules contribute 7 + 4 + 5 + 22 + 8 + 1 + 11 + 4 + 27 = 89 names,
// the number the derived table is checked against.
std::set<std::string> expected_granted_names() {
    std::set<std::string> names;
    for (const auto& [module, commands] : granted_commands)
        for (const auto& command : commands) names.insert("plugin:" + module + "|" + command);
    return names;
}

// Runs the whole path from the files in the source tree: load the catalogue, load the record,
// derive the set. Nothing is cached, so each caller gets its own set and no state passes between
// tests.
shell::permission_set real_set() {
    auto catalogue = take(generator::load_permission_catalogue(catalogue_dir));
    auto record = take(generator::load_grant_record(main_record));
    return take(generator::derive_permission_set(std::move(catalogue), {record}));
}

// ---- The real catalogue.

TEST(RealCatalogue, HoldsTenModulesAnd318Permissions) {
    // The totals in this test are pinned on purpose: adding or dropping a command or a module in
    // the catalogue folder makes it fail until the numbers here are updated as well.
    const auto catalogue = take(generator::load_permission_catalogue(catalogue_dir));
    EXPECT_EQ(catalogue.permission_count(), 318u);
    std::vector<std::string> names;
    for (const auto& [name, module] : catalogue.modules) names.push_back(name);
    // The comparison covers order as well as content, so iterating the modules has to give them
    // sorted by name. The outer parentheses are needed because the preprocessor would otherwise
    // split the braced list at its commas and see too many macro arguments.
    EXPECT_EQ(names, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                               "core:path", "core:resources", "core:tray", "core:webview",
                                               "core:window"}));
    const shell::permission* core_default = catalogue.find("core", "default");
    ASSERT_NE(core_default, nullptr);
    // These members are compared in their listed order, not sorted, so the order written in the
    // module file has to survive loading. Each one is a full reference because it points into
    // another module.
    EXPECT_EQ(core_default->members,
              (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(catalogue.modules.at("core").permissions.size(), 1u);
}

TEST(RealCatalogue, EveryCommandHasItsAllowAndDenyPermission) {
    const auto catalogue = take(generator::load_permission_catalogue(catalogue_dir));
    std::size_t commands_in_all = 0;
    for (const auto& [name, module] : catalogue.modules) {
        // This module holds nothing but its default group, as the preceding test checks, so it has
        // no commands to pair up.
        if (name == "core") continue;
        std::set<std::string> commands;
        for (const auto& [identifier, entry] : module.permissions) {
            // The shipped catalogue carries no descriptions, so a text added to any of these
            // entries fails here.
            EXPECT_EQ(entry.description, "") << name << ":" << identifier;
            // Commands are gathered from both the allow and the deny lists. A command that has
            // only one of its two permissions still enters the set, and the missing partner is
            // then caught by the lookups below.
            commands.insert(entry.allow.begin(), entry.allow.end());
            commands.insert(entry.deny.begin(), entry.deny.end());
        }
        // allow-X, deny-X per command, plus the default group.
        EXPECT_EQ(module.permissions.size(), 2 * commands.size() + 1) << name;
        for (const std::string& command : commands) {
            const shell::permission* allow = catalogue.find(name, "allow-" + dashed(command));
            const shell::permission* deny = catalogue.find(name, "deny-" + dashed(command));
            // Both lookups are asserted before use because find gives a null pointer for a missing
            // permission and the lines below dereference it. The assertion leaves the whole test,
            // not just this round of the loop.
            ASSERT_NE(allow, nullptr) << name << " " << command;
            ASSERT_NE(deny, nullptr) << name << " " << command;
            // An allow permission must name exactly its own command and nothing else. An extra
            // command, a deny entry or a nested group here would grant more than the identifier
            // says.
            EXPECT_EQ(allow->allow, std::vector<std::string>{command});
            EXPECT_TRUE(allow->deny.empty() && allow->members.empty()) << allow->identifier;
            EXPECT_EQ(deny->deny, std::vector<std::string>{command});
            EXPECT_TRUE(deny->allow.empty() && deny->members.empty()) << deny->identifier;
        }
        commands_in_all += commands.size();
    }
    // This agrees with the total in the first test: 154 commands give 308 allow and deny
    // permissions, the nine modules add one default group each, and "core" adds its own, which
    // makes 318.
    EXPECT_EQ(commands_in_all, 154u);
}

// Ties the hand-written table to the catalogue's default groups in both directions. A member
// missing from a group and one too many both fail, as does a member listed twice, because sorted
// vectors are compared rather than sets.
TEST(RealCatalogue, DefaultGroupsListTheGrantedAllowPermissions) {
    const auto catalogue = take(generator::load_permission_catalogue(catalogue_dir));
    for (const auto& [module, commands] : granted_commands) {
        const shell::permission* group = catalogue.find("core:" + module, "default");
        ASSERT_NE(group, nullptr) << module;
        std::vector<std::string> expected;
        // The command set_fullscreen is left out because the window module's default group does
        // not contain it; the grant record asks for it by name. The window group is therefore
        // expected to have 26 members for 27 granted commands.
        for (const std::string& command : commands)
            if (!(module == "window" && command == "set_fullscreen")) expected.push_back("allow-" + dashed(command));
        // The group belongs to a const catalogue, so its members are copied before sorting. The
        // order inside these groups is not part of what is checked.
        std::vector<std::string> members = group->members;
        std::sort(members.begin(), members.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(members, expected) << module;
    }
}

// Shows that the refused commands really exist in the catalogue. Without this, a misspelt name in
// that list would let the later "not granted" checks pass without proving anything.
TEST(RealCatalogue, ListsTheCommandsThatAreNotGranted) {
    const auto catalogue = take(generator::load_permission_catalogue(catalogue_dir));
    for (const std::string& full : refused_commands) {
        const auto bar = full.find('|');
        // The prefix "plugin:" is 7 characters long, so the module lies between index 7 and the
        // bar. For "plugin:app|app_hide" the bar is at index 10, which gives "app" and "app_hide",
        // and the lookup is for "allow-app-hide" in "core:app".
        const std::string module = "core:" + full.substr(7, bar - 7);
        const std::string command = full.substr(bar + 1);
        const shell::permission* allow = catalogue.find(module, "allow-" + dashed(command));
        ASSERT_NE(allow, nullptr) << full;
        EXPECT_EQ(allow->allow, std::vector<std::string>{command});
    }
}

// ---- The grant record and the derived table.

TEST(MainGrantRecord, GrantsTheMainWindowLocalPagesOnly) {
    // Pins each part of the record that decides who gets access. Widening it, for example with a
    // second window or a remote URL, has to be matched by a deliberate change here.
    const auto record = take(generator::load_grant_record(main_record));
    EXPECT_EQ(record.identifier, "main");
    EXPECT_EQ(record.windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(record.webviews.empty());
    EXPECT_TRUE(record.local);
    EXPECT_TRUE(record.remote_urls.empty());
    // The last entry repeats something the window default group already holds, and "core:default"
    // reaches that group. This is why is_fullscreen ends up with two grants while the other
    // commands have one.
    EXPECT_EQ(record.permissions, (std::vector<std::string>{"core:default", "core:window:allow-set-fullscreen",
                                                            "core:window:allow-is-fullscreen"}));
}

// There are 88 commands with one grant and one command, is_fullscreen, with two, so 89 names carry
// 90 grants. Derivation keeps one grant per reference and does not merge equal ones.
TEST(DerivedGrantTable, Has89NamesAnd90Grants) {
    const auto set = real_set();
    std::set<std::string> names;
    std::size_t grants = 0;
    for (const auto& [name, list] : set.grants) {
        names.insert(name);
        grants += list.size();
        EXPECT_EQ(list.size(), name == "plugin:window|is_fullscreen" ? 2u : 1u) << name;
        // Only the window pattern is filled in, so the equality check also requires the remaining
        // members of the derived grant to be at their defaults: no remote URLs, no web-view
        // patterns and no scope.
        shell::grant expected;
        expected.windows.push_back(take(shell::glob_pattern::parse("main")));
        for (const shell::grant& g : list) EXPECT_EQ(g, expected) << name;
    }
    EXPECT_EQ(names.size(), 89u);
    EXPECT_EQ(grants, 90u);
    // The counts alone would miss one command being swapped for another, so the names themselves
    // are compared too.
    EXPECT_EQ(names, expected_granted_names());
    EXPECT_TRUE(set.denies.empty());
    EXPECT_TRUE(set.command_scopes.empty());
    EXPECT_TRUE(set.global_scopes.empty());
    EXPECT_FALSE(set.app_command_list);
    // The set carries the entire catalogue along, including permissions that no record grants, so
    // its count is the full 318 and not the number of granted commands.
    EXPECT_EQ(set.catalogue.permission_count(), 318u);
    for (const std::string& refused : refused_commands) EXPECT_FALSE(set.grants.contains(refused)) << refused;
}

TEST(DerivedGrantTable, AdmitsTheGameSiteInTheMainWindowOnly) {
    shell::origin_context context;
    // The record lists no remote URL, so the game site can only be admitted as a local page. That
    // depends on its address being given here as the frontend.
    context.frontend = take(shell::url::parse("https://play.quillabront.com/"));
    context.own_origin = "quillabront://localhost";
    context.served_protocols = {"ipc"};
    const shell::permission_authority authority(real_set(), context);
    // The path and query differ from the frontend address on purpose: any page of the site has to
    // be admitted, not only its root.
    const auto game_page = take(shell::url::parse("https://play.quillabront.com/room/QX7?from=lobby"));
    // This host starts with the site's full host name but belongs to another domain. A comparison
    // by text prefix would wrongly accept it.
    const auto other_page = take(shell::url::parse("https://play.quillabront.com.example.org/"));

    for (const std::string& name : expected_granted_names()) {
        const auto admitted = authority.check(name, "main", "main", game_page);
        // The result is asserted before it is dereferenced on the next line. It holds the grants
        // that matched, which is why is_fullscreen gives 2.
        ASSERT_TRUE(admitted) << name;
        EXPECT_EQ(admitted->size(), name == "plugin:window|is_fullscreen" ? 2u : 1u) << name;
        // The two refusals each change one thing from the admitted call, first the page and then
        // the labels, so a failure points at the part of the check that let the call through.
        EXPECT_FALSE(authority.check(name, "main", "main", other_page)) << name;
        EXPECT_FALSE(authority.check(name, "settings", "settings", game_page)) << name;
    }
    for (const std::string& name : refused_commands) EXPECT_FALSE(authority.check(name, "main", "main", game_page)) << name;
}

// ---- Derivation from fixture catalogues.

TEST(GrantDerivation, ExpandsGroupsAcrossModulesOncePerReference) {
    const auto catalogue = take(generator::load_permission_catalogue(fixtures / "catalogue"));
    const auto record = take(generator::load_grant_record(fixtures / "grants" / "good.json"));
    const auto tables = take(generator::derive_tables(catalogue, {record}));

    // "ping" is reached through alpha's default and beta's default; each reference yields a
    // local and a remote grant.
    std::map<std::string, std::size_t> sizes;
    // Whole maps of sizes are compared, so a command that should not have been granted fails the
    // test just as a wrong count does. For "ping", two references times two origins give 4; "tick"
    // has one reference and gives 2.
    for (const auto& [name, list] : tables.grants) sizes[name] = list.size();
    EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"plugin:alpha|ping", 4}, {"plugin:beta|tick", 2}}));
    std::map<std::string, std::size_t> deny_sizes;
    for (const auto& [name, list] : tables.denies) deny_sizes[name] = list.size();
    EXPECT_EQ(deny_sizes, (std::map<std::string, std::size_t>{{"plugin:alpha|pong", 2}}));

    const auto& tick = tables.grants.at("plugin:beta|tick");
    // The local grant comes before the remote one for each reference. Another test in this file
    // attaches a scope to index 1 and relies on that entry being present.
    EXPECT_EQ(tick[0].origin, shell::origin_kind::local);
    EXPECT_TRUE(tick[0].remote_urls.empty());
    EXPECT_EQ(tick[1].origin, shell::origin_kind::remote);
    ASSERT_EQ(tick[1].remote_urls.size(), 1u);
    EXPECT_EQ(tick[1].remote_urls[0].text(), "https://partner.example/*");
    // Window and web-view patterns are repeated in the local and the remote grant alike; only the
    // origin and the URLs differ between the two. The sizes are asserted first because indexing
    // past the end of a vector is undefined.
    for (const auto& g : tick) {
        ASSERT_EQ(g.windows.size(), 2u);
        EXPECT_EQ(g.windows[1].text(), "tool-*");
        ASSERT_EQ(g.webviews.size(), 1u);
        EXPECT_EQ(g.webviews[0].text(), "game");
        EXPECT_FALSE(g.scope);
    }
}

TEST(GrantDerivation, FailsWithAMessageNamingTheCulprit) {
    struct failing_case {
        const char* record;
        std::vector<std::string_view> expected;   // fragments of the message
    };
    // Each entry pairs a record file with fragments its message must contain: the file, the field
    // with a zero-based index, and the offending text. For the cycle, the text is the whole chain,
    // with the repeated permission at both ends.
    const failing_case cases[] = {
        {"unknown-permission.json", {"unknown-permission.json", "permissions[1]", "core:alpha:allow-fly"}},
        {"unknown-module.json", {"unknown-module.json", "permissions[0]", "unknown module \"core:gamma\""}},
        {"cycle.json", {"cycle.json", "cycle", "core:alpha:loop-a -> core:alpha:loop-b -> core:alpha:loop-a"}},
        {"bad-window.json", {"bad-window.json", "windows[1]", "\"[main\""}},
        {"bad-webview.json", {"bad-webview.json", "webviews[0]", "\"game\\\""}},
        {"bad-remote-url.json", {"bad-remote-url.json", "remote.urls[0]", "https://[partner.example/*"}},
    };
    const auto catalogue = take(generator::load_permission_catalogue(fixtures / "catalogue"));
    for (const auto& c : cases) {
        // Loading has to succeed for all of these records. The loader does not look up permissions
        // or parse patterns, so these mistakes only come to light during derivation, which needs
        // the catalogue as well.
        const auto record = take(generator::load_grant_record(fixtures / "grants" / c.record));
        const auto derived = generator::derive_permission_set(catalogue, {record});
        ASSERT_FALSE(derived) << c.record;
        EXPECT_EQ(derived.error_value().code, shell::error_code::invalid_input);
        for (auto fragment : c.expected)
            EXPECT_NE(derived.error_value().message.find(fragment), std::string::npos)
                << c.record << ": " << derived.error_value().message;
    }
}

TEST(GrantDerivation, ACycleThroughTheCoreDefaultIsFound) {
    auto catalogue = take(generator::load_permission_catalogue(fixtures / "catalogue"));
    // The loop is closed in memory instead of in a fixture file. The fixture's "core:default"
    // already leads to beta's default group, so adding the way back makes core:default ->
    // core:beta:default -> core:default.
    catalogue.modules.at("core:beta").permissions.at("default").members.push_back("core:default");
    generator::grant_record record;
    // A record built by hand has no file behind it, so the source is filled with a plain label
    // instead of a path.
    record.source = "inline";
    record.windows = {"main"};
    record.permissions = {"core:default"};
    const auto derived = generator::derive_tables(catalogue, {record});
    ASSERT_FALSE(derived);
    EXPECT_NE(derived.error_value().message.find("core:default -> core:beta:default -> core:default"), std::string::npos)
        << derived.error_value().message;
}

// ---- Loader errors, from files written by the test.

class LoaderErrors : public shell::testing::temp_folder_test {
protected:
    // Writes a file below the test's temporary folder, creating parent folders as needed and
    // replacing earlier content. Binary mode keeps the bytes as given. The stream is a temporary
    // that is closed at the end of its statement, so the content is on disk before the path is
    // returned.
    fs::path write(const fs::path& relative, std::string_view content) {
        const fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
};

// Checks the error code and looks for each fragment separately, so wording between the fragments
// may change freely. EXPECT is used so that every missing fragment is reported, with the offending
// input as the label.
void expect_message(const shell::error& err, const std::vector<std::string_view>& fragments, const std::string& what) {
    EXPECT_EQ(err.code, shell::error_code::invalid_input) << what;
    for (auto fragment : fragments)
        EXPECT_NE(err.message.find(fragment), std::string::npos) << what << ": " << err.message;
}

TEST_F(LoaderErrors, BrokenModuleFilesNameTheFileAndField) {
    struct module_case {
        const char* content;
        std::vector<std::string_view> expected;
    };
    // Each input has one fault in an otherwise acceptable file, so the message can be tied to that
    // fault. Cases with two permissions put it in the second, to show that the reported index is
    // counted and not fixed at 0. The last two cover members that lead nowhere, one in the same
    // module and one in a module that is absent.
    const module_case cases[] = {
        {"{\"module\": \"core:x\", \"permissions\": [", {"x.json", "not valid JSON"}},
        {"[]", {"x.json", "expected an object"}},
        {"{\"permissions\": []}", {"x.json", "module: missing"}},
        {"{\"module\": \"Core Window\", \"permissions\": []}", {"x.json", "module: \"Core Window\" is not a module name"}},
        {"{\"module\": \"core:\", \"permissions\": []}", {"x.json", "module"}},
        {"{\"module\": \"core:x\"}", {"x.json", "permissions: missing"}},
        {"{\"module\": \"core:x\", \"permissions\": {}}", {"x.json", "permissions: expected an array"}},
        {"{\"module\": \"core:x\", \"modul\": 1, \"permissions\": []}", {"x.json", "modul: unknown field"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"allow-a\", \"alow\": [\"a\"]}]}",
         {"x.json", "permissions[0].alow: unknown field"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"allow\": [\"a\"]}]}", {"x.json", "permissions[0].identifier: missing"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"allow:a\"}]}",
         {"x.json", "permissions[0].identifier", "\"allow:a\""}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"a\", \"description\": 3}]}",
         {"x.json", "permissions[0].description: expected a string"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"a\"}, {\"identifier\": \"b\", \"allow\": [1]}]}",
         {"x.json", "permissions[1].allow[0]: expected a string"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"a\", \"deny\": [\"Set-Title\"]}]}",
         {"x.json", "permissions[0].deny[0]", "\"Set-Title\" is not a command name"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"a\", \"permissions\": \"b\"}]}",
         {"x.json", "permissions[0].permissions: expected an array"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"a\"}, {\"identifier\": \"a\"}]}",
         {"x.json", "permissions[1].identifier", "\"a\" is defined twice"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"default\", \"permissions\": [\"allow-b\"]}]}",
         {"x.json", "permission \"default\"", "\"allow-b\" names no permission"}},
        {"{\"module\": \"core:x\", \"permissions\": [{\"identifier\": \"default\", \"permissions\": [\"core:y:default\"]}]}",
         {"x.json", "\"core:y:default\" names no permission"}},
    };
    for (const auto& c : cases) {
        // The same file is overwritten in each round, so the folder holds a single module. With
        // separate file names, files from earlier cases would stay behind and could produce the
        // error instead.
        write("catalogue/x.json", c.content);
        const auto catalogue = generator::load_permission_catalogue(root / "catalogue");
        ASSERT_FALSE(catalogue) << c.content;
        expect_message(catalogue.error_value(), c.expected, c.content);
    }
}

TEST_F(LoaderErrors, FolderProblemsAndDuplicateModules) {
    auto missing = generator::load_permission_catalogue(root / "nowhere");
    ASSERT_FALSE(missing);
    expect_message(missing.error_value(), {"nowhere", "cannot list"}, "missing folder");

    // The folder is not empty in the literal sense: it holds a file that is not a module. This
    // shows that other files are passed over and that finding no module at all is an error, not an
    // empty catalogue.
    write("empty/README.md", "no modules here");
    auto empty = generator::load_permission_catalogue(root / "empty");
    ASSERT_FALSE(empty);
    expect_message(empty.error_value(), {"empty", "no module file"}, "empty folder");

    write("twice/a.json", R"({"module": "core:x", "permissions": []})");
    write("twice/b.json", R"({"module": "core:x", "permissions": []})");
    auto twice = generator::load_permission_catalogue(root / "twice");
    ASSERT_FALSE(twice);
    // Both files are valid by themselves, and the fault only shows when they are loaded together.
    // The message blames b.json and names a.json as the earlier definition, so the expected text
    // depends on a.json being read first.
    expect_message(twice.error_value(), {"b.json", "\"core:x\" is already defined in", "a.json"}, "duplicate module");
}

TEST_F(LoaderErrors, BrokenGrantRecordsNameTheFileAndField) {
    struct record_case {
        const char* content;
        std::vector<std::string_view> expected;
    };
    // Besides wrong types and unknown fields, these cover records that parse but could never
    // apply: no window or web-view pattern, local switched off with no remote URL, and an empty
    // permission list. The bare "default" is refused because a record, unlike a module file, has
    // no module of its own to look it up in.
    const record_case cases[] = {
        {"{", {"r.json", "not valid JSON"}},
        {R"({"windows": ["main"], "permissions": ["core:default"]})", {"r.json", "identifier: missing"}},
        {R"({"identifier": "", "windows": ["main"], "permissions": ["core:default"]})", {"r.json", "identifier: is empty"}},
        {R"({"identifier": "r", "windows": "main", "permissions": ["core:default"]})", {"r.json", "windows: expected an array"}},
        {R"({"identifier": "r", "windows": ["main"], "webviews": [null], "permissions": ["core:default"]})",
         {"r.json", "webviews[0]: expected a string"}},
        {R"({"identifier": "r", "permissions": ["core:default"]})", {"r.json", "no window or web-view pattern"}},
        {R"({"identifier": "r", "windows": ["main"], "local": "yes", "permissions": ["core:default"]})",
         {"r.json", "local: expected true or false"}},
        {R"({"identifier": "r", "windows": ["main"], "local": false, "permissions": ["core:default"]})",
         {"r.json", "local: false with no remote URL pattern"}},
        {R"({"identifier": "r", "windows": ["main"], "remote": {"url": []}, "permissions": ["core:default"]})",
         {"r.json", "remote.url: unknown field"}},
        {R"({"identifier": "r", "windows": ["main"], "remote": {"urls": [7]}, "permissions": ["core:default"]})",
         {"r.json", "remote.urls[0]: expected a string"}},
        {R"({"identifier": "r", "windows": ["main"]})", {"r.json", "permissions: missing"}},
        {R"({"identifier": "r", "windows": ["main"], "permissions": []})", {"r.json", "permissions: is empty"}},
        {R"({"identifier": "r", "windows": ["main"], "permissions": ["default"]})",
         {"r.json", "permissions[0]: \"default\" is not a reference"}},
        {R"({"identifier": "r", "windows": ["main"], "permissions": ["core:window:"]})",
         {"r.json", "permissions[0]: \"core:window:\" is not a reference"}},
        {R"({"identifier": "r", "window": ["main"], "permissions": ["core:default"]})", {"r.json", "window: unknown field"}},
    };
    for (const auto& c : cases) {
        const auto file = write("r.json", c.content);
        const auto record = generator::load_grant_record(file);
        ASSERT_FALSE(record) << c.content;
        expect_message(record.error_value(), c.expected, c.content);
    }
    const auto missing = generator::load_grant_record(root / "absent.json");
    ASSERT_FALSE(missing);
    expect_message(missing.error_value(), {"absent.json", "cannot be read"}, "missing record");
}

// The module part may itself contain colons, so "core:path:default" has to give "core:path" and
// "default". Splitting at the first colon would give "core" and "path:default".
TEST(PermissionReferences, SplitAtTheLastColon) {
    struct split_case {
        const char* reference;
        // The module assumed when the reference has no colon; empty means there is none. A
        // reference that names its module ignores it, as "core:path:default" with the context
        // "core" shows.
        const char* context;
        const char* module;       // null: malformed
        const char* identifier;
    };
    // The malformed cases each leave a part unusable: no module at all, an empty identifier, an
    // empty module, a module ending in a colon ("core:" from "core::default"), upper-case letters,
    // and an empty reference that even a context cannot complete.
    const split_case cases[] = {
        {"core:window:allow-set-fullscreen", "", "core:window", "allow-set-fullscreen"},
        {"core:default", "", "core", "default"},
        {"allow-title", "core:window", "core:window", "allow-title"},
        {"core:path:default", "core", "core:path", "default"},
        {"allow-title", "", nullptr, nullptr},
        {"core:window:", "", nullptr, nullptr},
        {":default", "", nullptr, nullptr},
        {"core::default", "", nullptr, nullptr},
        {"Core:Default", "", nullptr, nullptr},
        {"", "core", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto split = generator::split_reference(c.reference, c.context);
        // Malformed cases are settled here and skipped, since the comparisons below would
        // otherwise read a null expected string and an empty result.
        if (!c.module) {
            EXPECT_FALSE(split) << c.reference;
            continue;
        }
        ASSERT_TRUE(split) << c.reference;
        EXPECT_EQ(split->module, c.module);
        EXPECT_EQ(split->identifier, c.identifier);
    }
}

// ---- Emission.

TEST(PermissionSetEmission, TablesAssembleBackIntoTheSameSet) {
    // A round trip: the set is flattened into rows and assembled again, and the two have to be
    // equal. There is one row per grant, not per command, hence 90 rows for 89 names.
    const auto set = real_set();
    const generator::permission_set_tables tables(set);
    EXPECT_EQ(tables.permissions().size(), 318u);
    EXPECT_EQ(tables.grants().size(), 90u);
    auto assembled = shell::assemble_permission_set(tables.view());
    // The streamed message is evaluated only when the assertion fails, so the error is not asked
    // for when the result holds a set.
    ASSERT_TRUE(assembled) << assembled.error_value().message;
    EXPECT_EQ(*assembled, set);
}

TEST(PermissionSetEmission, EveryMemberOfASetSurvivesTheTables) {
    // A set using what the program's own set leaves empty: remote grants, web-view patterns,
    // scopes, denies, descriptions with awkward bytes and the application command list.
    auto set = take(generator::derive_permission_set(take(generator::load_permission_catalogue(fixtures / "catalogue")),
                                                     {take(generator::load_grant_record(fixtures / "grants" / "good.json"))}));
    // The text mixes quotes, a backslash, control characters and UTF-8 bytes. The space after \x01
    // is needed: a hex escape takes as many hex digits as follow, and "caf" consists of hex
    // digits.
    set.catalogue.modules.at("core:alpha").permissions.at("allow-ping").description = "say \"hi\"\\\n\t\x01 caf\xc3\xa9";
    // Index 1 is the remote grant of this command. The number matches the key used in
    // command_scopes on the next line, so the grant refers to a scope that exists.
    set.grants.at("plugin:beta|tick")[1].scope = 42;
    set.command_scopes[42] = {{R"({"path": "$APPDATA/*"})"}, {R"({"path": "$APPDATA/secret"})"}};
    // One of the two lists is left empty, so that an empty list beside a filled one has to survive
    // as well.
    set.global_scopes["core:alpha"] = {{}, {R"({"host": "evil.example"})"}};
    set.app_command_list = true;

    const generator::permission_set_tables tables(set);
    auto assembled = shell::assemble_permission_set(tables.view());
    ASSERT_TRUE(assembled) << assembled.error_value().message;
    EXPECT_EQ(*assembled, set);
}

// The emitted grant rows follow the byte order of their command names, so the generated
// source is the same from build to build: '_' (0x5F) sorts after upper-case and before
// lower-case letters, and a byte above 0x7F after all of ASCII.
TEST(PermissionSetEmission, GrantRowsFollowTheByteOrderOfTheirNames) {
    // Collects the command names in row order and does not sort them, so a wrong order in the rows
    // stays visible. The names are copied into strings, which lets the result outlive tables that
    // are only temporary.
    const auto byte_order = [](const std::vector<shell::permission_tables::grant_row>& rows) {
        std::vector<std::string> names;
        for (const auto& row : rows) names.emplace_back(row.command);
        return names;
    };
    // "emit" comes before "emit_to" because a prefix sorts first, and 'E' (0x45) comes before 'e'
    // (0x65). The last name starts with byte 0xC3, which would move to the front if bytes were
    // compared as signed values.
    const std::vector<std::string> sorted = {"plugin:a|Emit", "plugin:a|emit", "plugin:a|emit_to", "plugin:a|listen",
                                             "plugin:a|\xc3\xa9t\xc3\xa9"};
    shell::permission_set set;
    shell::grant g;
    g.windows.push_back(take(shell::glob_pattern::parse("main")));
    // The names are inserted in reverse, so rows that merely kept the order of insertion would
    // fail.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) set.grants[*it].push_back(g);
    const generator::permission_set_tables tables(set);
    EXPECT_EQ(byte_order(tables.grants()), sorted);

    // The same order in the source text.
    const std::string source = generator::emit_permission_set_source(set);
    std::size_t previous = 0;
    for (const auto& name : sorted) {
        // The needle covers the start of a row through the closing quote of the name, so the
        // search for "plugin:a|emit" cannot stop at the row of "plugin:a|emit_to".
        const auto at = source.find("{" + generator::cpp_string_literal(name) + ", ");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, previous) << name;
        previous = at;
    }

    // The real table: a command with two grants has two neighbouring rows.
    const auto real = byte_order(generator::permission_set_tables(real_set()).grants());
    ASSERT_EQ(real.size(), 90u);
    // Where char is signed, bytes above 0x7F are negative and would sort before ASCII, hence the
    // casts. Equal neighbours count as sorted, which the two is_fullscreen rows need.
    EXPECT_TRUE(std::is_sorted(real.begin(), real.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    }));
    // "emit" has a single grant, so the row right after it must already belong to "emit_to".
    const auto emit = std::find(real.begin(), real.end(), "plugin:event|emit");
    ASSERT_NE(emit, real.end());
    EXPECT_EQ(*std::next(emit), "plugin:event|emit_to");
}

TEST(PermissionSetEmission, StringLiteralsHoldTheExactBytes) {
    struct literal_case {
        std::string_view text;
        const char* literal;
    };
    // Control and non-ASCII bytes become octal escapes of three digits, for example 0xC3 as \303.
    // An octal escape ends after three digits, so a NUL followed by the digit 1 is written \0001
    // and still reads as two characters. That input needs an explicit length, since a view made
    // from a plain C string would stop at the NUL. The sv suffix keeps such a NUL inside the
    // emitted view.
    const literal_case cases[] = {
        {"allow-title", R"("allow-title"sv)"},
        {"", R"(""sv)"},
        {"say \"hi\"", R"("say \"hi\""sv)"},
        {"a\\b", R"("a\\b"sv)"},
        {"line\nnext\t", R"("line\012next\011"sv)"},
        {std::string_view("\0" "1", 2), R"("\0001"sv)"},
        {"caf\xc3\xa9", R"("caf\303\251"sv)"},
    };
    for (const auto& c : cases) EXPECT_EQ(generator::cpp_string_literal(c.text), c.literal) << c.literal;
}

TEST(PermissionSetEmission, SourceSpellsOutEveryRow) {
    const std::string source = generator::emit_permission_set_source(real_set());
    // Counts occurrences in the generated text by moving one character past each hit. The needle
    // must not be empty, as an empty one would match at every position.
    const auto count = [&](std::string_view needle) {
        std::size_t n = 0;
        for (auto at = source.find(needle); at != std::string::npos; at = source.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("shell::result<shell::permission_set> make_permission_set()"), 1u);
    EXPECT_EQ(count("namespace shell::generated {"), 1u);
    EXPECT_EQ(count("std::array<shell::permission_tables::permission_row, 318> permission_rows"), 1u);
    EXPECT_EQ(count("std::array<shell::permission_tables::grant_row, 90> permission_grants"), 1u);
    // The set has no denies, yet the array is still emitted with size 0, so the generated source
    // keeps the same shape whatever the set contains.
    EXPECT_EQ(count("std::array<shell::permission_tables::grant_row, 0> permission_denies"), 1u);
    // The opening brace and the sv suffix limit the match to grant rows with exactly this command
    // name. The counts follow the derived table: two rows for the doubly granted command, one for
    // set_fullscreen and none for a refused one.
    EXPECT_EQ(count("{\"plugin:window|is_fullscreen\"sv, "), 2u);
    EXPECT_EQ(count("{\"plugin:window|set_fullscreen\"sv, "), 1u);
    EXPECT_EQ(count("{\"plugin:window|close\"sv, "), 0u);
    EXPECT_EQ(count("tables.app_command_list = false;"), 1u);
    // Each grant's one window pattern is written once.
    EXPECT_EQ(count("    \"main\"sv,\n"), 90u);
}

} // namespace
