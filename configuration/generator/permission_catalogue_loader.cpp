/*
 * Turns JSON files into a permission catalogue and into grant records, stopping at the first
 * problem and returning it as an invalid_input error. Text passes through read_json_file, then a
 * parse function wraps each object in an object_reader, which first refuses unknown fields and
 * then hands out values of the right type. Group members are looked up only after every module is
 * in, because a member may name a module from a later file. Grant records are checked for form
 * alone; the catalogue is not consulted for them here.
 */
#include "permission_catalogue_loader.hpp"

#include <algorithm>
#include <fstream>
#include <map>

namespace generator {

namespace {

using nlohmann::json;

// An empty `field` drops that part of the message: "core.json: cannot be read" against "core.json:
// permissions[0].identifier: missing".
shell::error field_error(const std::string& source, const std::string& field, const std::string& problem) {
    std::string message = source + ": ";
    if (!field.empty()) message += field + ": ";
    return shell::make_error(shell::error_code::invalid_input, message + problem);
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The explicit empty test matters because all_of accepts an empty range. Upper-case letters are
// refused, and `extra` lists the punctuation allowed besides a-z and 0-9.
bool is_name(std::string_view text, std::string_view extra) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || extra.find(c) != std::string_view::npos;
    });
}

bool is_identifier(std::string_view text) { return is_name(text, "-"); }
// is_name must run first: it refuses empty text, on which front() would be undefined. "_open" and
// "2fa" have allowed characters but fail the first-letter test.
bool is_command(std::string_view text) { return is_name(text, "_") && text.front() >= 'a' && text.front() <= 'z'; }

// Accepts one or more identifiers joined by single colons. "core:window" passes; ":a", "a:" and
// "a::b" each contain an empty part and fail.
bool is_module_name(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        // For the last part `colon` is npos, which substr takes as "up to the end". After a
        // trailing colon `start` equals the text's size, where substr is still legal and gives an
        // empty part that is_identifier refuses.
        if (!is_identifier(text.substr(start, colon == std::string_view::npos ? colon : colon - start))) return false;
        if (colon == std::string_view::npos) return true;
        start = colon + 1;
    }
}

// Reads the fields of one JSON object, remembering where it is for messages.
class object_reader {
public:
    // Only a reference to the JSON object is kept, so the document must outlive the reader. An
    // empty `path` means the top level of the file.
    object_reader(const json& object, std::string source, std::string path)
        : object_(object), source_(std::move(source)), path_(std::move(path)) {}

    // With path "permissions[2]" and key "allow" this gives "permissions[2].allow"; at the top
    // level it gives the bare key.
    std::string field(std::string_view key) const { return path_.empty() ? std::string(key) : path_ + "." + std::string(key); }
    shell::error fail(std::string_view key, const std::string& problem) const { return field_error(source_, field(key), problem); }

    // Call this before the other readers: find() on a JSON value that is not an object reports
    // every key as absent, so a wrong type would look like missing fields. Refusing unknown keys
    // also turns a misspelt optional field into an error instead of a silent default.
    shell::result<void> expect_object(std::initializer_list<std::string_view> known) const {
        if (!object_.is_object()) return field_error(source_, path_, "expected an object");
        for (const auto& [key, value] : object_.items()) {
            if (std::find(known.begin(), known.end(), key) == known.end())
                return fail(key, "unknown field");
        }
        return {};
    }

    // An absent optional field and an explicit "" both come back as an empty string. A JSON null
    // counts as present and is refused as not being a string.
    shell::result<std::string> text(std::string_view key, bool required) const {
        const auto found = object_.find(key);
        if (found == object_.end()) {
            if (required) return fail(key, "missing");
            return std::string();
        }
        if (!found->is_string()) return fail(key, "expected a string");
        return found->get<std::string>();
    }

    // Nothing is converted: 0, 1 and "true" are refused, and `fallback` applies only when the key
    // is absent.
    shell::result<bool> flag(std::string_view key, bool fallback) const {
        const auto found = object_.find(key);
        if (found == object_.end()) return fallback;
        if (!found->is_boolean()) return fail(key, "expected true or false");
        return found->get<bool>();
    }

    // An array of strings, each accepted by `valid` (described by `expected` in messages).
    template <typename Valid>
    shell::result<std::vector<std::string>> texts(std::string_view key, bool required, Valid valid,
                                                 const char* expected) const {
        // Order and duplicates are kept. An absent optional field and an empty array give the same
        // empty list, so a caller that needs at least one item has to test for that itself, even
        // with `required` set.
        std::vector<std::string> values;
        const auto found = object_.find(key);
        if (found == object_.end()) {
            if (required) return fail(key, "missing");
            return values;
        }
        if (!found->is_array()) return fail(key, "expected an array of strings");
        for (std::size_t i = 0; i < found->size(); ++i) {
            const json& item = (*found)[i];
            // The index goes into the message, as in "permissions[0].allow[1]", to point at the
            // one bad item.
            const std::string where = field(key) + "[" + std::to_string(i) + "]";
            if (!item.is_string()) return field_error(source_, where, "expected a string");
            const std::string value = item.get<std::string>();
            if (!valid(value)) return field_error(source_, where, in_quotes(value) + " is not " + expected);
            values.push_back(value);
        }
        return values;
    }

    // The pointer leads into the document and is valid only as long as that is. Null means the key
    // is absent; a JSON null gives a real pointer, which the caller's type check then refuses.
    const json* child(std::string_view key) const {
        const auto found = object_.find(key);
        return found == object_.end() ? nullptr : &*found;
    }
    const std::string& source() const { return source_; }

private:
    const json& object_;
    std::string source_;
    std::string path_;
};

// "core" merely stands in as a context so that a reference without ':' passes the check of form.
// The module it really belongs to is applied in check_members.
bool is_reference(std::string_view text) { return split_reference(text, "core").has_value(); }
// With no context a bare name is refused: a grant record belongs to no module that could complete
// it.
bool is_qualified_reference(std::string_view text) { return split_reference(text).has_value(); }
bool any_text(std::string_view) { return true; }

shell::result<json> read_json_file(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return field_error(file.string(), "", "cannot be read");
    // The parser reports bad syntax by throwing; catching it here lets callers deal with result
    // values alone. An empty file also ends up here, since it holds no JSON value.
    try {
        return json::parse(stream);
    } catch (const json::exception& e) {
        return field_error(file.string(), "", std::string("not valid JSON: ") + e.what());
    }
}

shell::result<shell::permission> parse_permission(const json& object, const std::string& source, const std::string& path) {
    const object_reader reader(object, source, path);
    // Has to come before the field reads below, which rely on the value being an object. The three
    // lists are optional, so a permission with only an identifier is accepted.
    if (auto ok = reader.expect_object({"identifier", "description", "allow", "deny", "permissions"}); !ok)
        return std::move(ok).error_value();
    shell::permission entry;
    auto identifier = reader.text("identifier", true);
    if (!identifier) return std::move(identifier).error_value();
    if (!is_identifier(*identifier))
        return reader.fail("identifier", in_quotes(*identifier) + " is not an identifier (a-z, 0-9, '-')");
    entry.identifier = std::move(*identifier);
    auto description = reader.text("description", false);
    if (!description) return std::move(description).error_value();
    entry.description = std::move(*description);
    auto allow = reader.texts("allow", false, is_command, "a command name (a-z, 0-9, '_')");
    if (!allow) return std::move(allow).error_value();
    entry.allow = std::move(*allow);
    auto deny = reader.texts("deny", false, is_command, "a command name (a-z, 0-9, '_')");
    if (!deny) return std::move(deny).error_value();
    entry.deny = std::move(*deny);
    auto members = reader.texts("permissions", false, is_reference, "a permission reference");
    if (!members) return std::move(members).error_value();
    entry.members = std::move(*members);
    return entry;
}

// Every group member must name a permission of the catalogue.
shell::result<void> check_members(const shell::permission_catalogue& catalogue,
                                  const std::map<std::string, std::string>& sources) {
    // Needs the complete catalogue, so it runs once after the last file. It checks that each
    // member exists, and does not follow members into further groups.
    for (const auto& [module_name, module] : catalogue.modules) {
        for (const auto& [identifier, entry] : module.permissions) {
            for (const std::string& member : entry.members) {
                // A bare member belongs to the module that holds the group: "close" inside
                // "core:window" is looked up as core:window's "close", while "core:event:listen"
                // is looked up in "core:event".
                const auto reference = split_reference(member, module_name);
                if (reference && catalogue.find(reference->module, reference->identifier)) continue;
                // at() finds an entry because load_permission_catalogue records each module name
                // in both maps in the same pass.
                return field_error(sources.at(module_name), "permission " + in_quotes(identifier),
                                   "member " + in_quotes(member) + " names no permission of the catalogue");
            }
        }
    }
    return {};
}

} // namespace

std::optional<permission_reference> split_reference(std::string_view reference, std::string_view context_module) {
    // The last colon is the one that separates, since module names may contain colons themselves:
    // "core:window:close" gives "core:window" and "close". Once a colon is present, the context is
    // ignored.
    const std::size_t colon = reference.rfind(':');
    permission_reference split;
    if (colon == std::string_view::npos) {
        if (context_module.empty()) return std::nullopt;
        split.module = std::string(context_module);
        split.identifier = std::string(reference);
    } else {
        split.module = std::string(reference.substr(0, colon));
        split.identifier = std::string(reference.substr(colon + 1));
    }
    // Both halves are checked after the split, so ":close" fails on its empty module and "core:"
    // on its empty identifier.
    if (!is_module_name(split.module) || !is_identifier(split.identifier)) return std::nullopt;
    return split;
}

shell::result<shell::permission_module> parse_permission_module(const json& document, const std::string& source) {
    const object_reader reader(document, source, "");
    if (auto ok = reader.expect_object({"module", "permissions"}); !ok) return std::move(ok).error_value();
    shell::permission_module module;
    auto name = reader.text("module", true);
    if (!name) return std::move(name).error_value();
    if (!is_module_name(*name))
        return reader.fail("module", in_quotes(*name) + " is not a module name (\"core\" or \"core:<name>\")");
    module.name = std::move(*name);

    const json* permissions = reader.child("permissions");
    if (!permissions) return reader.fail("permissions", "missing");
    if (!permissions->is_array()) return reader.fail("permissions", "expected an array of objects");
    for (std::size_t i = 0; i < permissions->size(); ++i) {
        const std::string path = "permissions[" + std::to_string(i) + "]";
        auto entry = parse_permission((*permissions)[i], source, path);
        if (!entry) return std::move(entry).error_value();
        // The copy serves as map key and in the error message, independent of the entry being
        // moved on the next line.
        const std::string identifier = entry->identifier;
        // try_emplace inserts nothing when the key exists, and `second` is then false. Identifiers
        // need to be unique only within their module.
        if (!module.permissions.try_emplace(identifier, std::move(*entry)).second)
            return field_error(source, path + ".identifier", in_quotes(identifier) + " is defined twice");
    }
    return module;
}

shell::result<shell::permission_catalogue> load_permission_catalogue(const std::filesystem::path& folder) {
    std::error_code failure;
    std::vector<std::filesystem::path> files;
    // The error_code overloads report a missing or unreadable folder through `failure` instead of
    // throwing. The test after the loop is needed because a listing that breaks off halfway ends
    // the loop just like a complete one. Subfolders are not entered.
    for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        if (it->path().extension() == ".json") files.push_back(it->path());
    }
    if (failure) return field_error(folder.string(), "", "cannot list the folder: " + failure.message());
    if (files.empty()) return field_error(folder.string(), "", "holds no module file (*.json)");
    // Directory order is unspecified; sorting makes it repeatable which file is read first and
    // which error is reported.
    std::sort(files.begin(), files.end());

    shell::permission_catalogue catalogue;
    std::map<std::string, std::string> sources;   // module -> file that defines it
    for (const auto& file : files) {
        auto document = read_json_file(file);
        if (!document) return std::move(document).error_value();
        auto module = parse_permission_module(*document, file.string());
        if (!module) return std::move(module).error_value();
        const std::string name = module->name;
        // Tested before the insertion because emplace would keep the first module and silently
        // drop the second.
        if (const auto earlier = sources.find(name); earlier != sources.end())
            return field_error(file.string(), "module", in_quotes(name) + " is already defined in " + earlier->second);
        sources.emplace(name, file.string());
        catalogue.modules.emplace(name, std::move(*module));
    }
    // Must stay after the loop, or a member naming a module from a later file would be refused.
    if (auto ok = check_members(catalogue, sources); !ok) return std::move(ok).error_value();
    return catalogue;
}

shell::result<grant_record> parse_grant_record(const json& document, const std::string& source) {
    const object_reader reader(document, source, "");
    if (auto ok = reader.expect_object({"identifier", "description", "windows", "webviews", "local", "remote", "permissions"}); !ok)
        return std::move(ok).error_value();
    grant_record record;
    record.source = source;
    auto identifier = reader.text("identifier", true);
    if (!identifier) return std::move(identifier).error_value();
    // Only emptiness is refused; unlike a permission's identifier, this one may contain any
    // characters.
    if (identifier->empty()) return reader.fail("identifier", "is empty");
    record.identifier = std::move(*identifier);
    auto description = reader.text("description", false);
    if (!description) return std::move(description).error_value();
    record.description = std::move(*description);
    // Window, web-view and URL patterns are taken as any strings, so a malformed pattern is not
    // noticed at this point.
    auto windows = reader.texts("windows", false, any_text, "");
    if (!windows) return std::move(windows).error_value();
    record.windows = std::move(*windows);
    auto webviews = reader.texts("webviews", false, any_text, "");
    if (!webviews) return std::move(webviews).error_value();
    record.webviews = std::move(*webviews);
    // One of the two lists is enough. The message names "windows" even though a web-view pattern
    // would also satisfy the rule.
    if (record.windows.empty() && record.webviews.empty())
        return reader.fail("windows", "no window or web-view pattern: the record would grant nothing");
    // A record that leaves out "local" applies to local content.
    auto local = reader.flag("local", true);
    if (!local) return std::move(local).error_value();
    record.local = *local;
    // The nested reader's path makes messages read "remote.urls[0]". An empty "remote" object is
    // accepted and leaves the URL list empty, as if the field were absent.
    if (const json* remote = reader.child("remote")) {
        const object_reader remote_reader(*remote, source, "remote");
        if (auto ok = remote_reader.expect_object({"urls"}); !ok) return std::move(ok).error_value();
        auto urls = remote_reader.texts("urls", false, any_text, "");
        if (!urls) return std::move(urls).error_value();
        record.remote_urls = std::move(*urls);
    }
    // Catches "local": false combined with no "remote", or with a "remote" whose list is empty.
    if (!record.local && record.remote_urls.empty())
        return reader.fail("local", "false with no remote URL pattern: the record would grant nothing");
    auto permissions = reader.texts("permissions", true, is_qualified_reference, "a reference \"<module>:<identifier>\"");
    if (!permissions) return std::move(permissions).error_value();
    // `required` covers only a missing key, so an empty array needs this test of its own.
    if (permissions->empty()) return reader.fail("permissions", "is empty");
    record.permissions = std::move(*permissions);
    return record;
}

shell::result<grant_record> load_grant_record(const std::filesystem::path& file) {
    auto document = read_json_file(file);
    if (!document) return std::move(document).error_value();
    return parse_grant_record(*document, file.string());
}

} // namespace generator
