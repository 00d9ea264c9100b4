/*
 * Turns the JSON configuration into an app_config and stops at the first problem, which comes back
 * as an error naming the file and the dotted path of the field. load_app_config parses the whole
 * text, then fetches one member after another, mostly through a small reader that checks types and
 * words the messages. URLs and the version are checked here but kept as text, since the emitter
 * writes them into generated source as literals. Absent optional settings leave the defaults of
 * app_config in place.
 */
#include "app_config.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include "shell/semver.hpp"
#include "shell/url.hpp"

namespace generator {

namespace {
using nlohmann::json;
using shell::error_code;

// Carries only what the messages need, not the JSON itself, so each call must be given the object
// that `prefix` describes. With file "app.json" and prefix "package.", a missing "name" reads
// "app.json: package.name: missing".
struct reader {
    std::string file;
    std::string prefix;   // the path of the object read, "security." say; empty at the top

    shell::error fail(const std::string& field, const std::string& why) const {
        return shell::make_error(error_code::invalid_input, file + ": " + prefix + field + ": " + why);
    }
    // A reader for the object under `key`, so that its messages name the whole path.
    reader inside(const std::string& key) const { return {file, prefix + key + "."}; }

    // Null counts as absent: an error when required, an empty string otherwise, so the caller
    // cannot tell an absent optional text from an empty one. A required text may still be empty,
    // hence the separate test on the identifier.
    shell::result<std::string> text(const json& object, const char* key, bool required = true) const {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (required) return fail(key, "missing");
            return std::string();
        }
        if (!it->is_string()) return fail(key, "must be a string");
        return it->get<std::string>();
    }

    // Absent means false, but null is rejected here, unlike in text().
    shell::result<bool> flag(const json& object, const char* key) const {
        const auto it = object.find(key);
        if (it == object.end()) return false;
        if (!it->is_boolean()) return fail(key, "must be true or false");
        return it->get<bool>();
    }

    // Checks only: the parsed URL is dropped and the caller keeps the text.
    shell::result<void> absolute_url(const std::string& field, const std::string& value) const {
        if (auto parsed = shell::url::parse(value); !parsed) return fail(field, "\"" + value + "\" is not a URL (" + parsed.error_value().message + ")");
        return {};
    }
};
} // namespace

shell::result<app_config> load_app_config(const std::filesystem::path& file) {
    const reader r{file.string(), {}};
    std::ifstream in(file, std::ios::binary);
    if (!in) return r.fail("(file)", "cannot be read");
    // The `false` turns exceptions off, so malformed input gives a discarded value, which the next
    // test catches together with valid JSON that is not an object, such as a list.
    const json root = json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return r.fail("(file)", "is not a JSON object");

    app_config c;
// Unwraps a result into `target`, or returns its error from load_app_config itself, so it works
// only inside a function that returns a shell::result. The loop wrapper makes it a single
// statement.
#define TAKE(target, expr)                                        \
    do {                                                          \
        auto taken = (expr);                                      \
        if (!taken) return std::move(taken).error_value();        \
        target = std::move(*taken);                               \
    } while (false)

    TAKE(c.product_name, r.text(root, "product_name"));
    TAKE(c.version, r.text(root, "version"));
    // Parsed only as a check; the generated source parses the text again when it assembles the
    // context.
    if (auto v = shell::semver::parse(c.version); !v) return r.fail("version", "\"" + c.version + "\" is not a semantic version (" + v.error_value().message + ")");
    TAKE(c.identifier, r.text(root, "identifier"));
    if (c.identifier.empty()) return r.fail("identifier", "must not be empty");

    // An absent package becomes an empty object, so the error is then that package.name is
    // missing; a null one fails the object test.
    const json package = root.value("package", json::object());
    if (!package.is_object()) return r.fail("package", "must be an object");
    const reader in_package = r.inside("package");
    TAKE(c.package_name, in_package.text(package, "name"));
    TAKE(c.authors, in_package.text(package, "authors", false));
    TAKE(c.description, in_package.text(package, "description", false));

    if (const auto it = root.find("frontend_location"); it != root.end() && !it->is_null()) {
        // The size test keeps the three frontend optionals exclusive: with a single key, at most
        // one branch below can set its field.
        if (!it->is_object() || it->size() != 1) return r.fail("frontend_location", "must hold exactly one of url, directory, files");
        if (it->contains("url")) {
            std::string value;
            TAKE(value, r.inside("frontend_location").text(*it, "url"));
            if (auto ok = r.absolute_url("frontend_location.url", value); !ok) return std::move(ok).error_value();
            c.frontend_url = value;
        } else if (it->contains("directory")) {
            std::string value;
            TAKE(value, r.inside("frontend_location").text(*it, "directory"));
            c.frontend_directory = value;
        } else if (it->contains("files") && (*it)["files"].is_array()) {
            std::vector<std::string> files;
            for (const auto& f : (*it)["files"]) {
                if (!f.is_string()) return r.fail("frontend_location.files", "must be strings");
                files.push_back(f.get<std::string>());
            }
            c.frontend_files = files;
        } else {
            // Reached when the single key is none of the three, and also when "files" is not an
            // array.
            return r.fail("frontend_location", "must hold exactly one of url, directory, files");
        }
    }
    if (const auto it = root.find("development_address"); it != root.end() && !it->is_null()) {
        std::string value;
        TAKE(value, r.text(root, "development_address"));
        if (auto ok = r.absolute_url("development_address", value); !ok) return std::move(ok).error_value();
        c.development_address = value;
    }

    // Only absence or an empty list passes; null fails too. The plugins test below follows the
    // same rule with an empty object.
    if (const auto it = root.find("windows"); it != root.end() && !(it->is_array() && it->empty()))
        return r.fail("windows", "windows are created in code; the list must be empty");
    if (const auto it = root.find("plugins"); it != root.end() && !(it->is_object() && it->empty()))
        return r.fail("plugins", "no plug-in settings are supported");

    const json security = root.value("security", json::object());
    if (!security.is_object()) return r.fail("security", "must be an object");
    // Null and absence both leave the policy unset, while an empty string is stored as a policy
    // that is set.
    if (const auto it = security.find("content_security_policy"); it != security.end() && !it->is_null()) {
        if (!it->is_string()) return r.fail("security.content_security_policy", "must be a string or null");
        c.content_security_policy = it->get<std::string>();
    }
    if (const auto it = security.find("custom_response_headers"); it != security.end() && !it->is_null()) {
        if (!it->is_object()) return r.fail("security.custom_response_headers", "must be an object or null");
        // An empty object still sets the optional, to an empty map, which differs from having no
        // headers configured.
        std::map<std::string, std::string> headers;
        for (const auto& [name, value] : it->items()) {
            if (!value.is_string()) return r.fail("security.custom_response_headers." + name, "must be a string");
            headers[name] = value.get<std::string>();
        }
        c.custom_response_headers = headers;
    }
    const reader in_security = r.inside("security");
    TAKE(c.freeze_prototype, in_security.flag(security, "freeze_prototype"));
    TAKE(c.local_file_protocol, in_security.flag(security, "local_file_protocol"));
    TAKE(c.isolation, in_security.flag(security, "isolation"));
    TAKE(c.global_api, r.flag(root, "global_api"));
    if (const auto it = root.find("tray_icon"); it != root.end() && !it->is_null()) {
        if (!it->is_string()) return r.fail("tray_icon", "must be a string or null");
        c.tray_icon = it->get<std::string>();
    }

    const json bundle = root.value("bundle", json::object());
    if (!bundle.is_object()) return r.fail("bundle", "must be an object");
    if (const auto it = bundle.find("icons"); it != bundle.end()) {
        if (!it->is_array()) return r.fail("bundle.icons", "must be a list of paths");
        for (const auto& icon : *it) {
            if (!icon.is_string()) return r.fail("bundle.icons", "must be a list of paths");
            c.bundle_icons.push_back(icon.get<std::string>());
        }
    }
    if (const auto it = root.find("grants"); it != root.end()) {
        if (!it->is_array()) return r.fail("grants", "must be a list of grant record files");
        for (const auto& g : *it) {
            if (!g.is_string()) return r.fail("grants", "must be a list of grant record files");
            // With the configuration at conf/app.json, "grants/main.json" becomes
            // conf/grants/main.json; an absolute path replaces the folder altogether. The icon
            // paths above are kept as written instead.
            c.grant_files.push_back(file.parent_path() / g.get<std::string>());
        }
    }
#undef TAKE
    return c;
}

} // namespace generator
