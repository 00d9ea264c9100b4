#pragma once
// The application context: everything the shell needs to build the application,
// compiled in and assembled once at start.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/permissions.hpp"
#include "shell/semver.hpp"
#include "shell/url.hpp"

namespace shell {

// Where window content comes from: a URL, or one of the two local forms.
struct frontend_directory { std::string path; };
struct frontend_files { std::vector<std::string> paths; };
using frontend_location = std::variant<url, frontend_directory, frontend_files>;

struct configuration {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<frontend_location> frontend;
    std::optional<url> development_url;
    std::optional<std::string> content_security_policy;
    std::optional<std::map<std::string, std::string>> custom_response_headers;
    bool freeze_prototype = false;
    bool local_file_protocol = false;
    bool isolation = false;
    bool global_api = false;
    std::optional<std::string> tray_icon;
    std::vector<std::string> bundle_icons;  // packaging only; nothing reads them at run time
};

struct package_info {
    std::string name;
    semver version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// Straight RGBA, rows top to bottom.
struct rgba_image {
    std::span<const unsigned char> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct page_asset {
    std::string path;
    std::string_view bytes;
    std::string mime_type;
};

struct context {
    configuration config;
    package_info package;
    rgba_image default_window_icon;
    std::vector<page_asset> assets;
    permission_set permissions;
    // The host's scripts behind the global API: injected first, in every frame, when the
    // configuration turns the API on.
    std::vector<std::string_view> global_api_scripts;
};

// Assembles the compiled-in context on a short-lived thread with an 8 MiB stack and
// waits for it. Ends the process with status 101 if the thread cannot start or the
// assembly fails. Defined by the generated source.
context generate_context();

} // namespace shell
