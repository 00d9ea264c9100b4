// The path module: the POSIX path rules themselves, then the same through the bridge with
// the refusals of bad arguments.

#include <gtest/gtest.h>

#include "builtins/posix_path.hpp"
#include "builtin_call.hpp"

namespace {

using nlohmann::json;
using namespace shell::testing;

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


} // namespace
