/*
 * Rebuilds a nested permission_set from flat tables whose rows refer to shared string arrays by
 * position and count. assemble_permission_set builds the catalogue first, then the grants and
 * denies through make_table, then the two kinds of scope through make_scope. All of them reach the
 * string arrays through texts or patterns, which rely on slice for the bounds check. The first
 * error ends the assembly and is handed up as it is, so a caller gets either a complete set or
 * none. The `where` text built for a row travels down with it, so that the error can name the
 * entry at fault.
 */
#include "permissions/permission_tables.hpp"

namespace shell {

namespace {

using namespace permission_tables;

error table_error(const std::string& what) {
    return make_error(error_code::invalid_input, "permission tables: " + what);
}

// The entries that `ref` names in `strings`, or an error when it runs past the end.
result<std::span<const std::string_view>> slice(std::span<const std::string_view> strings, span_ref ref,
                                                 const std::string& where) {
    // The count is compared with what remains after `first`, because adding the two 32-bit numbers
    // could wrap round and pass. The first test has to come first, or the subtraction would wrap
    // instead. With 10 strings, 8+3 fails because 3 exceeds the remaining 2, while 10+0 is a valid
    // empty run.
    if (ref.first > strings.size() || ref.count > strings.size() - ref.first)
        return table_error(where + ": entries " + std::to_string(ref.first) + "+" + std::to_string(ref.count) +
                           " run past the end (" + std::to_string(strings.size()) + ")");
    return strings.subspan(ref.first, ref.count);
}

// Copies the run into owned strings, so the result no longer depends on the tables' storage.
result<std::vector<std::string>> texts(std::span<const std::string_view> strings, span_ref ref,
                                       const std::string& where) {
    auto part = slice(strings, ref, where);
    if (!part) return std::move(part).error_value();
    return std::vector<std::string>(part->begin(), part->end());
}

// Parses the run in order and gives up at the first pattern that fails, wrapping the parser's
// message with the entry's name. An empty run gives an empty list, not an error.
result<std::vector<glob_pattern>> patterns(std::span<const std::string_view> strings, span_ref ref,
                                           const std::string& where) {
    auto part = slice(strings, ref, where);
    if (!part) return std::move(part).error_value();
    std::vector<glob_pattern> parsed;
    for (std::string_view text : *part) {
        auto pattern = glob_pattern::parse(text);
        if (!pattern)
            return table_error(where + ": pattern \"" + std::string(text) +
                               "\" does not parse: " + pattern.error_value().message);
        parsed.push_back(std::move(*pattern));
    }
    return parsed;
}

result<grant> make_grant(const view& tables, const grant_row& row, const std::string& where) {
    grant g;
    auto windows = patterns(tables.patterns, row.windows, where + " windows");
    if (!windows) return std::move(windows).error_value();
    auto webviews = patterns(tables.patterns, row.webviews, where + " webviews");
    if (!webviews) return std::move(webviews).error_value();
    auto urls = patterns(tables.patterns, row.remote_urls, where + " remote urls");
    if (!urls) return std::move(urls).error_value();
    // origin_matches never looks at the URL patterns of a local grant, so patterns here would look
    // like a restriction and have no effect. Such a row is refused instead.
    if (!row.remote && !urls->empty()) return table_error(where + ": a local grant carries remote URL patterns");
    g.windows = std::move(*windows);
    g.webviews = std::move(*webviews);
    g.remote_urls = std::move(*urls);
    g.origin = row.remote ? origin_kind::remote : origin_kind::local;
    // The separate flag tells "no scope" from scope number 0; without it g.scope keeps its
    // default.
    if (row.has_scope) g.scope = row.scope;
    return g;
}

result<grant_table> make_table(const view& tables, std::span<const grant_row> rows, const char* table_name) {
    grant_table table;
    for (const grant_row& row : rows) {
        const std::string where = std::string(table_name) + " \"" + std::string(row.command) + "\"";
        auto g = make_grant(tables, row, where);
        if (!g) return std::move(g).error_value();
        // The first row for a command starts its list and later rows append to it, so one command
        // can hold several grants in row order. Repeated rows are kept here, whereas a repeated
        // module, permission or scope is an error.
        table[std::string(row.command)].push_back(std::move(*g));
    }
    return table;
}

result<permission_scope> make_scope(const view& tables, const scope_row& row, const std::string& where) {
    auto allow = texts(tables.names, row.allow, where + " allow");
    if (!allow) return std::move(allow).error_value();
    auto deny = texts(tables.names, row.deny, where + " deny");
    if (!deny) return std::move(deny).error_value();
    return permission_scope{std::move(*allow), std::move(*deny)};
}

// The modules go in before the permissions, because each permission row finds its module by an
// index into the same list.
result<permission_catalogue> make_catalogue(const view& tables) {
    permission_catalogue catalogue;
    for (std::string_view name : tables.modules) {
        auto [it, added] = catalogue.modules.try_emplace(std::string(name));
        if (!added) return table_error("module \"" + std::string(name) + "\" listed twice");
        it->second.name = std::string(name);
    }
    for (const permission_row& row : tables.permissions) {
        // Indices count from 0, so with 3 modules an index of 3 is already out of range. The check
        // must precede the lookup below, which reads tables.modules at that index.
        if (row.module >= tables.modules.size())
            return table_error("permission \"" + std::string(row.identifier) + "\": module index " +
                               std::to_string(row.module) + " out of range");
        // This finds an existing entry and creates none, since the loop above has entered every
        // name in tables.modules.
        permission_module& module = catalogue.modules[std::string(tables.modules[row.module])];
        const std::string where = "permission \"" + module.name + ":" + std::string(row.identifier) + "\"";
        permission entry;
        entry.identifier = std::string(row.identifier);
        entry.description = std::string(row.description);
        auto allow = texts(tables.names, row.allow, where + " allow");
        if (!allow) return std::move(allow).error_value();
        auto deny = texts(tables.names, row.deny, where + " deny");
        if (!deny) return std::move(deny).error_value();
        auto members = texts(tables.names, row.members, where + " members");
        if (!members) return std::move(members).error_value();
        entry.allow = std::move(*allow);
        entry.deny = std::move(*deny);
        entry.members = std::move(*members);
        // Each module has its own map, so an identifier must be unique only within its module; two
        // modules may both use the same one.
        if (!module.permissions.try_emplace(entry.identifier, std::move(entry)).second)
            return table_error(where + " listed twice");
    }
    return catalogue;
}

} // namespace

result<permission_set> assemble_permission_set(const view& tables) {
    permission_set set;
    auto catalogue = make_catalogue(tables);
    if (!catalogue) return std::move(catalogue).error_value();
    set.catalogue = std::move(*catalogue);

    auto grants = make_table(tables, tables.grants, "grant");
    if (!grants) return std::move(grants).error_value();
    set.grants = std::move(*grants);
    // Denies share the row form and the builder with grants, and only the label in error texts
    // differs. They stay in a table of their own because the check consults them before the
    // grants.
    auto denies = make_table(tables, tables.denies, "deny");
    if (!denies) return std::move(denies).error_value();
    set.denies = std::move(*denies);

    // Both kinds of scope use scope_row, but command scopes are keyed by the row's number and
    // global scopes by its module name.
    for (const scope_row& row : tables.command_scopes) {
        const std::string where = "command scope " + std::to_string(row.id);
        auto scope = make_scope(tables, row, where);
        if (!scope) return std::move(scope).error_value();
        if (!set.command_scopes.try_emplace(row.id, std::move(*scope)).second)
            return table_error(where + " listed twice");
    }
    for (const scope_row& row : tables.global_scopes) {
        const std::string where = "global scope \"" + std::string(row.module) + "\"";
        auto scope = make_scope(tables, row, where);
        if (!scope) return std::move(scope).error_value();
        if (!set.global_scopes.try_emplace(std::string(row.module), std::move(*scope)).second)
            return table_error(where + " listed twice");
    }
    set.app_command_list = tables.app_command_list;
    return set;
}

} // namespace shell
