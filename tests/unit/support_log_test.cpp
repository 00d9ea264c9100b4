// The support log: where it lives, what an address leaves in it, its one-line format,
// and the bound with one older file kept.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "profile/profile_files.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "temp_folder.hpp"

namespace {

using namespace std::chrono_literals;

TEST(SupportLog, TheStateFolderFollowsXdgStateHome) {
    struct row {
        const char* state_home;
        const char* home;
        const char* folder;
    };
    const row rows[] = {
        {"/home/ann/.state", "/home/ann", "/home/ann/.state/com.quillabront.desktop"},
        {"/srv/state/", "/home/ann", "/srv/state/com.quillabront.desktop"},
        {"", "/home/ann", "/home/ann/.local/state/com.quillabront.desktop"},
        {"relative/state", "/home/ann/", "/home/ann/.local/state/com.quillabront.desktop"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shell::xdg_state_folder(r.state_home, r.home, "com.quillabront.desktop"), r.folder) << r.state_home;
}

TEST(SupportLog, AddressesLoseQueryFragmentAndCredentials) {
    const std::pair<const char*, const char*> rows[] = {
        {"https://play.quillabront.com/world/?token=s3cret#chat", "https://play.quillabront.com/world/"},
        {"https://ann:pa55@play.quillabront.com:8443/a/b?x=1", "https://play.quillabront.com:8443/a/b"},
        {"http://127.0.0.1:4000/hang.html#again", "http://127.0.0.1:4000/hang.html"},
        {"https://play.quillabront.com", "https://play.quillabront.com/"},
        {"file:///home/ann/save.json?x", "file:///home/ann/save.json"},
        {"about:blank", "about:blank"},
        {"data:text/html,<p>key=value</p>", "data:"},
        {"javascript:alert(document.cookie)", "javascript:"},
        {"not an address?key=1#frag", "not an address"},
        {"user:secret@host/path?q", "user:"},  // an address of the scheme "user:", its path its content
        {"//user:secret@host/path?q", "host/path"},
        {"", ""},
    };
    for (const auto& [address, shown] : rows) {
        EXPECT_EQ(shell::address_for_log(address), shown) << address;
        const std::string kept = shell::address_for_log(address);
        for (const char* secret : {"s3cret", "pa55", "token", "#", "?", "cookie", "key=value"})
            EXPECT_EQ(kept.find(secret), std::string::npos) << address;
    }
}

TEST(SupportLog, OneLineAnEventStampedInUtc) {
    const auto when = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + 22h + 50min + 1s + 700ms;
    struct row {
        const char* event;
        std::string text;
        std::string line;
    };
    const row rows[] = {
        {"start", "client 1.2.0, engine WebKitGTK 2.50.6", "2026-12-14T22:50:01Z start client 1.2.0, engine WebKitGTK 2.50.6\n"},
        {"hang", "", "2026-12-14T22:50:01Z hang\n"},
        {"fatal", "two\nlines\r\tand\x1b more", "2026-12-14T22:50:01Z fatal two lines  and  more\n"},
        {"x", std::string(1999, 'a') + "é", "2026-12-14T22:50:01Z x " + std::string(1999, 'a') + "…\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(shell::support_log_line(when, r.event, r.text), r.line) << r.event;
}

using SupportLogFile = shell::testing::temp_folder_test;

TEST_F(SupportLogFile, StaysUnderItsLimitWithOneOlderFileKept) {
    const auto when = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2};
    const std::string line = shell::support_log_line(when, "reload", "page");  // 33 bytes
    ASSERT_EQ(line.size(), 33u);
    shell::support_log log(root.native(), 100);  // three lines fit
    const auto read = [](const shell::native_path& file) {
        auto text = shell::read_small_file(file, 4096);
        return text ? *text : std::string("(missing)");
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(log.write("reload", "page", when));
    EXPECT_EQ(read(log.file()), line + line + line);
    EXPECT_EQ(read(log.older_file()), "(missing)");

    ASSERT_TRUE(log.write("crash", "4", when));
    EXPECT_EQ(read(log.older_file()), line + line + line);
    EXPECT_EQ(read(log.file()), shell::support_log_line(when, "crash", "4"));

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(log.write("reload", "page", when));
    // The older file is replaced, never a third kept.
    EXPECT_EQ(read(log.older_file()), shell::support_log_line(when, "crash", "4") + line + line);
    EXPECT_EQ(read(log.file()), line);

    // A line longer than the limit still goes in, alone.
    ASSERT_TRUE(log.write("long", std::string(150, 'z'), when));
    ASSERT_TRUE(log.write("next", "", when));
    EXPECT_EQ(read(log.older_file()), shell::support_log_line(when, "long", std::string(150, 'z')));
}

TEST_F(SupportLogFile, TheProcessLogWritesOnlyOnceOpenedAndMakesItsFolder) {
    const auto folder = (root / "state" / "com.quillabront.desktop").native();
    shell::log_event(shell::log_line::fatal("nothing opened: dropped"));
    ASSERT_TRUE(shell::open_support_log(folder));
    shell::log_event(shell::log_line::start("9.9.9", "WebKitGTK 2.50.6"));
    shell::close_support_log();
    shell::log_event(shell::log_line::fatal("closed: dropped"));
    const auto text = shell::read_small_file(shell::path_in(folder, shell::support_log_name), 4096);
    ASSERT_TRUE(text) << text.error_value().message;
    EXPECT_TRUE(text->ends_with(" start client 9.9.9, engine WebKitGTK 2.50.6\n")) << *text;
    EXPECT_EQ(text->find("dropped"), std::string::npos);

    // A folder that cannot be made leaves the log closed and says why.
    ASSERT_TRUE(shell::replace_file((root / "file").native(), "x"));
    const auto opened = shell::open_support_log((root / "file" / "sub").native());
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error_value().message.find("support log"), std::string::npos) << opened.error_value().message;
}

} // namespace
