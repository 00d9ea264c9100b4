// What the player and the support log are told about a download, the same words on both
// engines.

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
        {shell::unfinished_notice("map.png"), "The download of map.png did not finish", false},
        {shell::unsaved_notice("map.png", shell::unsaved_reason::no_folder),
         "map.png cannot be saved: the Downloads folder is not available", false},
        {shell::unsaved_notice("map.png", shell::unsaved_reason::no_free_name),
         "map.png cannot be saved: the Downloads folder has no free name for it", false},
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

TEST(DownloadNotice, TheSupportLogsLines) {
    const std::pair<std::string, const char*> rows[] = {
        {shell::download_saving_line("https://play.quillabront.com/map.bin?token=s#x", "map (2).bin", "/home/ann/dl"),
         "saving https://play.quillabront.com/map.bin as map (2).bin in /home/ann/dl"},
        {shell::download_saved_line("https://play.quillabront.com/map.bin?token=s", "map.bin", "C:\\Users\\ann\\Downloads"),
         "saved https://play.quillabront.com/map.bin as map.bin in C:\\Users\\ann\\Downloads"},
        {shell::download_unfinished_line("https://user:pw@cdn.example/a.zip", "a.zip", "the network failed"),
         "unfinished https://cdn.example/a.zip as a.zip: the network failed"},
        {shell::download_unsaved_line("https://play.quillabront.com/m?q=1", shell::unsaved_reason::no_folder,
                                      "0x80070035"),
         "unsaved https://play.quillabront.com/m: the Downloads folder is not available (0x80070035)"},
        {shell::download_unsaved_line("https://play.quillabront.com/m", shell::unsaved_reason::no_free_name, ""),
         "unsaved https://play.quillabront.com/m: the Downloads folder has no free name for it"},
        {shell::download_refused_line("https://ads.example/prize.exe?id=7"),
         "refused https://ads.example/prize.exe: a frame of another site"},
    };
    for (const auto& [line, expected] : rows) EXPECT_EQ(line, expected);
    EXPECT_EQ(shell::download_log_event.find(' '), std::string_view::npos);
}

} // namespace
