// What the player is told about a download, the same words on both engines.

#include <gtest/gtest.h>

#include <string>

#include "page_policy/download_notice.hpp"

namespace {

TEST(DownloadNotice, TheBarsWords) {
    struct row {
        shell::download_notice notice;
        const char* text;
        bool offers_folder;
    };
    const row rows[] = {
        {shell::saved_notice("map (2).png", "Downloads"), "Saved map (2).png in Downloads", true},
        {shell::saved_notice("carte.png", "T\u00E9l\u00E9chargements"), "Saved carte.png in T\u00E9l\u00E9chargements", true},
        {shell::unfinished_notice("map.png", shell::download_stop::network),
         "The download of map.png did not finish: the network failed", false},
        {shell::unfinished_notice("map.png", shell::download_stop::file),
         "The download of map.png did not finish: the file could not be written", false},
        {shell::unfinished_notice("map.png", shell::download_stop::server),
         "The download of map.png did not finish: the server did not give the file", false},
        {shell::unfinished_notice("map.png", shell::download_stop::cancelled),
         "The download of map.png did not finish: it was cancelled", false},
        {shell::unfinished_notice("map.png", shell::download_stop::shutdown),
         "The download of map.png did not finish: the client closed", false},
        {shell::unfinished_notice("map.png", shell::download_stop::unknown),
         "The download of map.png did not finish: it stopped", false},
        {shell::unsaved_notice("map.png", shell::download_refusal::folder_unusable),
         "map.png cannot be saved: the Downloads folder is not available", false},
        {shell::unsaved_notice("map.png", shell::download_refusal::no_free_name),
         "map.png cannot be saved: the Downloads folder has no free name for it", false},
        {shell::unsaved_notice("ad.bin", shell::download_refusal::another_sites_frame),
         "ad.bin cannot be saved: another site's frame started it", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.notice.text, r.text);
        EXPECT_EQ(r.notice.offers_folder, r.offers_folder) << r.text;
    }
    EXPECT_EQ(shell::open_folder_label, "Open folder");
    EXPECT_EQ(shell::download_notice_seconds, 10u);
}

TEST(DownloadNotice, TheFoldersOwnName) {
    const std::pair<const char*, const char*> rows[] = {
        {"/home/ann/T\u00E9l\u00E9chargements", "T\u00E9l\u00E9chargements"},
        {"/home/ann/Downloads/", "Downloads"},
        {"C:\\Users\\ann\\Downloads", "Downloads"},
        {"C:\\Users\\ann\\Downloads\\", "Downloads"},
        {"Downloads", "Downloads"},
        {"/", "/"},
    };
    for (const auto& [folder, name] : rows) EXPECT_EQ(shell::folder_display_name(folder), name) << folder;
}

} // namespace
