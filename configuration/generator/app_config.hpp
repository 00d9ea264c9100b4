#pragma once
// The application configuration file, read and checked at build time.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace generator {

struct app_config {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string authors;
    std::string description;
    // Exactly one of these three, or none when the location is absent.
    std::optional<std::string> frontend_url;
    std::optional<std::string> frontend_directory;
    std::optional<std::vector<std::string>> frontend_files;
    std::optional<std::string> development_address;
    std::optional<std::string> content_security_policy;
    std::optional<std::map<std::string, std::string>> custom_response_headers;
    bool freeze_prototype = false;
    bool local_file_protocol = false;
    bool isolation = false;
    bool global_api = false;
    std::optional<std::string> tray_icon;
    std::vector<std::string> bundle_icons;
    std::vector<std::filesystem::path> grant_files;  // resolved against the file's folder
};

// Reads and checks the file: every URL and the version must parse, windows and plug-in
// settings must be empty. Errors name the file and the field.
shell::result<app_config> load_app_config(const std::filesystem::path& file);

} // namespace generator
