// Downloads: the Downloads folder from XDG's user-dirs, safe names from what sites
// suggest, new names against the files already there, and who may start a download.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "page_policy/download_policy.hpp"

namespace {

TEST(DownloadPolicy, TheDownloadsFolderFromUserDirs) {
    struct row {
        const char* user_dirs;
        const char* home;
        const char* folder;
    };
    const row rows[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/ann", "/home/ann/Downloads"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
         "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/home/ann", "/home/ann/Téléchargements"},
        {"XDG_DOWNLOAD_DIR=\"/data/dl/\"", "/home/ann", "/data/dl"},
        {"  XDG_DOWNLOAD_DIR=\"$HOME/My \\\"files\\\"\"\n", "/home/ann/", "/home/ann/My \"files\""},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", "/home/ann", "/home/ann/b"},
        // Not set, turned off (the home folder itself), or in no form the file allows.
        {"", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"Downloads\"\n", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOMEWORK/x\"\n", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DOWNLOAD_DIR=$HOME/x\n", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/x\n", "/home/ann", "/home/ann/Downloads"},
        {"XDG_DOWNLOAD_DIRS=\"/tmp\"\n", "/home/ann", "/home/ann/Downloads"},
        {"", "/", "/Downloads"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shell::downloads_folder_from_user_dirs(r.user_dirs, r.home), r.folder) << r.user_dirs;
}

TEST(DownloadPolicy, SafeNamesFromSuggestedOnes) {
    const std::pair<std::string, std::string> rows[] = {
        {"map.png", "map.png"},
        {"Carte de l'île.png", "Carte de l'île.png"},
        {"../../.bashrc", "bashrc"},
        {"..\\..\\AppData\\evil.exe", "evil.exe"},
        {"/etc/passwd", "passwd"},
        {"saves/", "download"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"   ", "download"},
        {".hidden", "hidden"},
        {"...config. ", "config"},
        {"name.txt.", "name.txt"},
        {"a<b>c:d\"e|f?g*h.txt", "a_b_c_d_e_f_g_h.txt"},
        {std::string("line\nbreak\r\t\x01\x7f.txt"), "linebreak.txt"},
        {std::string("bad\xff\xfe utf8.txt"), "bad__ utf8.txt"},
        {std::string("surrogate \xed\xa0\x80.txt"), "surrogate ___.txt"},
        {std::string("overlong \xc0\xaf.txt"), "overlong __.txt"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"com1.log", "_com1.log"},
        {"LPT9", "_LPT9"},
        {"console.txt", "console.txt"},
        {"COM10.txt", "COM10.txt"},
        {"a" + std::string(300, 'x') + ".png", "a" + std::string(195, 'x') + ".png"},
        // Cut at a character's end, not inside it.
        {std::string(199, 'x') + "é", std::string(199, 'x')},
    };
    for (const auto& [suggested, safe] : rows) {
        const auto name = shell::safe_download_name(suggested);
        EXPECT_EQ(name, safe) << suggested;
        EXPECT_LE(name.size(), 200u);
        EXPECT_EQ(name.find_first_of("/\\"), std::string::npos);
        EXPECT_NE(name.front(), '.');
    }
}

TEST(DownloadPolicy, NamesAgainstExistingFiles) {
    struct row {
        const char* name;
        std::set<std::string> existing;
        const char* chosen;
    };
    const row rows[] = {
        {"map.png", {}, "map.png"},
        {"map.png", {"map.png"}, "map (2).png"},
        {"map.png", {"map.png", "map (2).png", "map (3).png"}, "map (4).png"},
        {"map.png", {"map.png", "map (3).png"}, "map (2).png"},
        {"map.png", {"map (2).png"}, "map.png"},
        {"README", {"README"}, "README (2)"},
        {"save.tar.gz", {"save.tar.gz"}, "save (2).tar.gz"},
        {"notes.2024.txt", {"notes.2024.txt"}, "notes.2024 (2).txt"},
        {"a.verylongextensionthatisnotone", {"a.verylongextensionthatisnotone"}, "a.verylongextensionthatisnotone (2)"},
        {"download", {"download", "Download"}, "download (2)"},
    };
    for (const auto& r : rows) {
        const auto chosen = shell::unused_download_name(r.name, [&](std::string_view n) {
            return r.existing.contains(std::string(n));
        });
        ASSERT_TRUE(chosen) << r.name;
        EXPECT_EQ(*chosen, r.chosen) << r.name;
    }
    // Everything taken: no name at all, rather than one over an existing file.
    EXPECT_EQ(shell::unused_download_name("x.bin", [](std::string_view) { return true; }), std::nullopt);
}

TEST(DownloadPolicy, NamesComparedAsAFolderThatIgnoresCase) {
    const std::pair<std::string, std::string> rows[] = {
        {"Map.PNG", "map.png"},
        {"map.png", "map.png"},
        {"Carte de l'\u00CEle.png", "carte de l'\u00EEle.png"},
        {"\u00C9T\u00C9 \u00D7 2", "\u00E9t\u00E9 \u00D7 2"},                  // the sign \u00D7 is no letter
        {"\u039A\u0391\u03A1\u03A4\u0391", "\u03BA\u03B1\u03C1\u03C4\u03B1"},  // Greek
        {"\u041A\u0410\u0420\u0422\u0410 \u0401", "\u043A\u0430\u0440\u0442\u0430 \u0451"},  // Cyrillic
        {"\u5730\u56F3.png", "\u5730\u56F3.png"},  // no case: unchanged
        {std::string("bad\xff.png"), std::string("bad\xff.png")},
    };
    for (const auto& [name, folded] : rows) EXPECT_EQ(shell::folded_download_name(name), folded) << name;
}

TEST(DownloadPolicy, NamesHeldByDownloadsInFlight) {
    struct row {
        shell::name_case compare;
        std::vector<std::string> held;  // in the order downloads chose them
        const char* asked;
        bool taken;
    };
    const row rows[] = {
        {shell::name_case::ignored, {"map.png"}, "map.png", true},
        {shell::name_case::ignored, {"Map.png"}, "map.png", true},
        {shell::name_case::ignored, {"MAP.PNG"}, "map (2).png", false},
        {shell::name_case::sensitive, {"Map.png"}, "map.png", false},
        {shell::name_case::sensitive, {"map.png"}, "map.png", true},
        {shell::name_case::ignored, {}, "map.png", false},
    };
    for (const auto& r : rows) {
        shell::download_names_in_flight names(r.compare);
        for (const auto& name : r.held) names.hold(name);
        EXPECT_EQ(names.holds(r.asked), r.taken) << r.asked;
    }
    // Two downloads at once, "Map.png" then "map.png", where case is ignored: the second
    // takes the next name; once the first ends its name is free again.
    shell::download_names_in_flight names(shell::name_case::ignored);
    const auto taken = [&](std::string_view n) { return names.holds(n); };
    const auto first = shell::unused_download_name("Map.png", taken);
    ASSERT_TRUE(first);
    names.hold(*first);
    const auto second = shell::unused_download_name("map.png", taken);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "map (2).png");
    names.hold(*second);
    names.release("MAP.png");
    EXPECT_FALSE(names.holds("map.png"));
    EXPECT_TRUE(names.holds("Map (2).PNG"));
}

TEST(DownloadPolicy, TheSitesNameBehindTheEnginesCopyNumber) {
    struct row {
        const char* proposed;
        std::set<std::string> in_engine_folder;
        const char* site_name;
    };
    const row rows[] = {
        {"map (1).png", {"map.png"}, "map.png"},
        {"map (12).png", {"map.png", "map (1).png"}, "map.png"},
        {"save (1).tar.gz", {"save.tar.gz"}, "save.tar.gz"},
        {"README (1)", {"README"}, "README"},
        // The site's own name: nothing it would copy is there, or no copy number.
        {"map (1).png", {}, "map (1).png"},
        {"map.png", {"map.png"}, "map.png"},
        {"map (x).png", {"map.png"}, "map (x).png"},
        {"map (01).png", {"map.png"}, "map (01).png"},
        {"map ().png", {"map.png"}, "map ().png"},
        {"map(1).png", {"map.png"}, "map(1).png"},
        {" (1).png", {".png"}, " (1).png"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shell::name_before_engine_copy_number(
                      r.proposed, [&](std::string_view n) { return r.in_engine_folder.contains(std::string(n)); }),
                  r.site_name)
            << r.proposed;
}

TEST(DownloadPolicy, WhoMayStartADownload) {
    const auto site = *shell::url::parse("https://play.quillabront.com/world/");
    struct row {
        shell::download_starter starter;
        bool allowed;
    };
    const row rows[] = {
        {{true, "", "https://cdn.example/map.png"}, true},
        {{true, "https://ads.example", "https://ads.example/x.exe"}, true},
        {{false, "https://play.quillabront.com", "https://cdn.example/map.png"}, true},
        {{false, "https://ads.example", "https://play.quillabront.com/map.png"}, false},
        {{false, "https://play.quillabront.com:444", "https://play.quillabront.com/map.png"}, false},
        {{false, "null", "https://play.quillabront.com/map.png"}, false},
        // The frame's origin not known: the file's address stands in.
        {{false, "", "https://play.quillabront.com/replay.bin"}, true},
        {{false, "", "https://ads.example/x.exe"}, false},
        {{false, "", "data:application/octet-stream,xyz"}, false},
        {{false, "", "not an address"}, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shell::download_allowed(r.starter, site), r.allowed)
            << r.starter.top_document << " " << r.starter.frame_origin << " " << r.starter.address;
}

TEST(DownloadPolicy, FilesMadeByAnotherSitesScripts) {
    const auto site = *shell::url::parse("https://play.quillabront.com/");
    const std::pair<const char*, bool> rows[] = {
        {"blob:https://ads.example/4b1c0e6a-3f7e-4a7c-9a53-2b1d3c4e5f60", true},
        {"blob:https://play.quillabront.com/4b1c0e6a-3f7e-4a7c-9a53-2b1d3c4e5f60", false},
        {"blob:null/4b1c0e6a", true},
        {"https://ads.example/file.bin", false},  // an address anyone may link to
        {"data:text/plain,hello", false},
        {"not an address", false},
    };
    for (const auto& [address, other] : rows) EXPECT_EQ(shell::made_by_another_site(address, site), other) << address;
}

} // namespace
