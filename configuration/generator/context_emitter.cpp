#include "context_emitter.hpp"

#include <sstream>

#include "cpp_literal.hpp"

namespace generator {

namespace {
std::string optional_text(const std::optional<std::string>& value) {
    return value ? "std::string(" + string_literal(*value) + ")" : "std::nullopt";
}
} // namespace

std::string emit_context_source(const context_inputs& in) {
    const auto& c = in.config;
    std::ostringstream out;
    out << "// Generated at build time from the application configuration. Do not edit.\n"
           "#include <optional>\n#include <string>\n\n"
           "#include \"bridge/bridge_script.hpp\"\n#include \"loop/assemble_on_thread.hpp\"\n#include \"permissions/permission_tables.hpp\"\n"
           "#include \"shell/context.hpp\"\n#include \"shell/fatal.hpp\"\n\n";
    out << in.permission_set_source << "\n";
    out << "namespace {\n\n";
    out << "const unsigned char default_window_icon_rgba[" << in.default_icon_rgba.size() << "] = "
        << byte_array_initializer(in.default_icon_rgba) << ";\n\n";
    out << R"(shell::result<shell::url> parse_setting(const char* setting, const std::string& text) {
    auto parsed = shell::url::parse(text);
    if (!parsed) return shell::make_error(shell::error_code::invalid_input, std::string(setting) + " \"" + text + "\" is not a URL: " + parsed.error_value().message);
    return parsed;
}

shell::result<shell::context> assemble() {
    shell::context ctx;
    auto& config = ctx.config;
)";
    out << "    config.product_name = " << string_literal(c.product_name) << ";\n";
    out << "    config.version = " << string_literal(c.version) << ";\n";
    out << "    config.identifier = " << string_literal(c.identifier) << ";\n";
    if (c.development_address) {
        out << "    auto development = parse_setting(\"development address\", " << string_literal(*c.development_address)
            << ");\n    if (!development) return std::move(development).error_value();\n"
               "    config.development_url = std::move(*development);\n";
    }
    if (c.frontend_url) {
        out << "    auto frontend = parse_setting(\"frontend location\", " << string_literal(*c.frontend_url)
            << ");\n    if (!frontend) return std::move(frontend).error_value();\n"
               "    config.frontend = shell::frontend_location(std::move(*frontend));\n";
    } else if (c.frontend_directory) {
        out << "    config.frontend = shell::frontend_location(shell::frontend_directory{" << string_literal(*c.frontend_directory) << "});\n";
    } else if (c.frontend_files) {
        out << "    config.frontend = shell::frontend_location(shell::frontend_files{{";
        for (const auto& f : *c.frontend_files) out << string_literal(f) << ", ";
        out << "}});\n";
    }
    out << "    config.content_security_policy = " << optional_text(c.content_security_policy) << ";\n";
    if (c.custom_response_headers) {
        out << "    config.custom_response_headers.emplace();\n";
        for (const auto& [name, value] : *c.custom_response_headers)
            out << "    (*config.custom_response_headers)[" << string_literal(name) << "] = " << string_literal(value) << ";\n";
    }
    out << "    config.freeze_prototype = " << (c.freeze_prototype ? "true" : "false") << ";\n";
    out << "    config.local_file_protocol = " << (c.local_file_protocol ? "true" : "false") << ";\n";
    out << "    config.isolation = " << (c.isolation ? "true" : "false") << ";\n";
    out << "    config.global_api = " << (c.global_api ? "true" : "false") << ";\n";
    out << "    config.tray_icon = " << optional_text(c.tray_icon) << ";\n";
    for (const auto& icon : c.bundle_icons) out << "    config.bundle_icons.push_back(" << string_literal(icon) << ");\n";

    out << "\n    ctx.package.name = config.product_name;\n";
    out << "    auto version = shell::semver::parse(config.version);\n"
           "    if (!version) return shell::make_error(shell::error_code::invalid_input, \"version \\\"\" + config.version + \"\\\" is not a semantic version: \" + version.error_value().message);\n"
           "    ctx.package.version = std::move(*version);\n";
    out << "    ctx.package.authors = " << string_literal(c.authors) << ";\n";
    out << "    ctx.package.description = " << string_literal(c.description) << ";\n";
    out << "    ctx.package.package_name = " << string_literal(c.package_name) << ";\n";
    out << R"(
    auto permissions = shell::generated::make_permission_set();
    if (!permissions) return std::move(permissions).error_value();
    ctx.permissions = std::move(*permissions);
    ctx.default_window_icon = shell::rgba_image{default_window_icon_rgba, 16, 16};
    ctx.global_api_scripts.push_back(shell::bridge_script);
)";
    out << R"(    return ctx;
}

} // namespace

shell::context shell::generate_context() {
    auto ctx = shell::assemble_on_thread(&assemble, 8u * 1024u * 1024u);
    if (!ctx) {
        const auto& e = ctx.error_value();
        if (e.code == shell::error_code::platform) shell::fatal(e.message);
        shell::fatal("the application context failed during its creation: " + e.message);
    }
    return std::move(*ctx);
}
)";
    return out.str();
}

} // namespace generator
