// The build's configuration file: the real one loads, and every value that is missing,
// of the wrong kind or does not parse fails with one message naming the file, the field
// and, where there is one, the value.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_config.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path real_config = fs::path(QUILLABRONT_SOURCE_DIR) / "configuration" / "app.json";

json real_config_json() {
    std::ifstream in(real_config, std::ios::binary);
    return json::parse(in);
}

class AppConfig : public shell::testing::temp_folder_test {
protected:
    fs::path write(const std::string& text) {
        const fs::path file = root / "app.json";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }
};

TEST_F(AppConfig, TheRealFileLoads) {
    const auto config = generator::load_app_config(real_config);
    ASSERT_TRUE(config) << config.error_value().message;
    EXPECT_EQ(config->product_name, "Quillabront");
    EXPECT_EQ(config->version, "0.7.6");
    EXPECT_EQ(config->identifier, "com.quillabront.desktop");
    EXPECT_EQ(config->package_name, "quillabront");
    EXPECT_EQ(config->frontend_url, "https://play.quillabront.com/");
    EXPECT_EQ(config->development_address, "https://test.quillabront.com/");
    EXPECT_TRUE(config->global_api);
    // Grant records are found beside the file, wherever the build runs from.
    ASSERT_EQ(config->grant_files.size(), 1u);
    EXPECT_EQ(config->grant_files[0], real_config.parent_path() / "grants" / "main.json");
}

TEST_F(AppConfig, TheFileItselfUnreadableOrNotAnObject) {
    const auto absent = generator::load_app_config(root / "absent.json");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error_value().message, (root / "absent.json").string() + ": (file): cannot be read");

    for (const char* text : {"", "{", "[]", "\"app\"", "{\"version\": \"0.7.6\",}"}) {
        const auto file = write(text);
        const auto config = generator::load_app_config(file);
        ASSERT_FALSE(config) << text;
        EXPECT_EQ(config.error_value().code, shell::error_code::invalid_input) << text;
        EXPECT_EQ(config.error_value().message, file.string() + ": (file): is not a JSON object") << text;
    }
}

// Each row changes the real file in one place. The message is "<file>: <field>: <why>";
// where the URL or version parser explains itself, its reason follows in parentheses,
// and the row gives the message up to that point.
TEST_F(AppConfig, EachBadValueIsNamedWithItsField) {
    struct row {
        const char* what;
        std::function<void(json&)> change;
        std::string message;   // after "<file>: "
        bool parser_reason;    // the message goes on with " (<the parser's reason>)"
    };
    const std::vector<row> rows = {
        {"no product name", [](json& c) { c.erase("product_name"); }, "product_name: missing", false},
        {"a product name that is a number", [](json& c) { c["product_name"] = 7; }, "product_name: must be a string",
         false},
        {"a version of two parts", [](json& c) { c["version"] = "0.7"; }, "version: \"0.7\" is not a semantic version",
         true},
        {"a version with a prefix", [](json& c) { c["version"] = "v0.7.6"; },
         "version: \"v0.7.6\" is not a semantic version", true},
        {"no version", [](json& c) { c["version"] = nullptr; }, "version: missing", false},
        {"an empty identifier", [](json& c) { c["identifier"] = ""; }, "identifier: must not be empty", false},
        {"a package that is a list", [](json& c) { c["package"] = json::array(); }, "package: must be an object", false},
        {"a package without a name", [](json& c) { c["package"].erase("name"); }, "package.name: missing", false},
        {"package authors that are a number", [](json& c) { c["package"]["authors"] = 1; },
         "package.authors: must be a string", false},
        {"a frontend URL that does not parse", [](json& c) { c["frontend_location"] = {{"url", "https://[play"}}; },
         "frontend_location.url: \"https://[play\" is not a URL", true},
        {"a relative frontend URL", [](json& c) { c["frontend_location"] = {{"url", "play.quillabront.com"}}; },
         "frontend_location.url: \"play.quillabront.com\" is not a URL", true},
        {"a frontend URL that is a number", [](json& c) { c["frontend_location"] = {{"url", 443}}; },
         "frontend_location.url: must be a string", false},
        {"a frontend directory that is a list", [](json& c) { c["frontend_location"] = {{"directory", {"dist"}}}; },
         "frontend_location.directory: must be a string", false},
        {"two frontend locations", [](json& c) { c["frontend_location"]["directory"] = "dist"; },
         "frontend_location: must hold exactly one of url, directory, files", false},
        {"an unknown kind of frontend location", [](json& c) { c["frontend_location"] = {{"path", "dist"}}; },
         "frontend_location: must hold exactly one of url, directory, files", false},
        {"frontend files that are not a list", [](json& c) { c["frontend_location"] = {{"files", "index.html"}}; },
         "frontend_location: must hold exactly one of url, directory, files", false},
        {"frontend files that are not strings", [](json& c) { c["frontend_location"] = {{"files", {"a.html", 2}}}; },
         "frontend_location.files: must be strings", false},
        {"a development address that does not parse", [](json& c) { c["development_address"] = "test.quillabront"; },
         "development_address: \"test.quillabront\" is not a URL", true},
        {"a development address that is a list", [](json& c) { c["development_address"] = json::array(); },
         "development_address: must be a string", false},
        {"a window in the file", [](json& c) { c["windows"] = {{{"label", "main"}}}; },
         "windows: windows are created in code; the list must be empty", false},
        {"plug-in settings", [](json& c) { c["plugins"] = {{"shell", json::object()}}; },
         "plugins: no plug-in settings are supported", false},
        {"security that is a string", [](json& c) { c["security"] = "strict"; }, "security: must be an object", false},
        {"a policy that is a number", [](json& c) { c["security"]["content_security_policy"] = 1; },
         "security.content_security_policy: must be a string or null", false},
        {"response headers that are a list", [](json& c) { c["security"]["custom_response_headers"] = json::array(); },
         "security.custom_response_headers: must be an object or null", false},
        {"a response header that is a number",
         [](json& c) { c["security"]["custom_response_headers"] = {{"X-Frame-Options", 1}}; },
         "security.custom_response_headers.X-Frame-Options: must be a string", false},
        {"isolation that is a string", [](json& c) { c["security"]["isolation"] = "no"; },
         "security.isolation: must be true or false", false},
        {"a frozen prototype that is a number", [](json& c) { c["security"]["freeze_prototype"] = 0; },
         "security.freeze_prototype: must be true or false", false},
        {"the global API that is a string", [](json& c) { c["global_api"] = "true"; },
         "global_api: must be true or false", false},
        {"a tray icon that is a flag", [](json& c) { c["tray_icon"] = true; }, "tray_icon: must be a string or null",
         false},
        {"a bundle that is a list", [](json& c) { c["bundle"] = json::array(); }, "bundle: must be an object", false},
        {"icons that are one path", [](json& c) { c["bundle"]["icons"] = "icons/icon.png"; },
         "bundle.icons: must be a list of paths", false},
        {"icons with a number", [](json& c) { c["bundle"]["icons"] = {"icons/icon.png", 32}; },
         "bundle.icons: must be a list of paths", false},
        {"grants that are one file", [](json& c) { c["grants"] = "grants/main.json"; },
         "grants: must be a list of grant record files", false},
        {"grants with a number", [](json& c) { c["grants"] = {"grants/main.json", 1}; },
         "grants: must be a list of grant record files", false},
    };
    for (const auto& r : rows) {
        json changed = real_config_json();
        r.change(changed);
        const auto file = write(changed.dump(2));
        const auto config = generator::load_app_config(file);
        ASSERT_FALSE(config) << r.what;
        EXPECT_EQ(config.error_value().code, shell::error_code::invalid_input) << r.what;
        const std::string expected = file.string() + ": " + r.message;
        const std::string& message = config.error_value().message;
        if (r.parser_reason) {
            EXPECT_EQ(message.substr(0, expected.size() + 2), expected + " (") << r.what;
            EXPECT_GT(message.size(), expected.size() + 3) << r.what << ": the parser gave no reason";
            EXPECT_EQ(message.back(), ')') << r.what << ": " << message;
        } else {
            EXPECT_EQ(message, expected) << r.what;
        }
    }
}

} // namespace
