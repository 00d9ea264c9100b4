/*
 * Flattens a permission set into plain tables and prints them as C++ source. The
 * permission_set_tables constructor does the flattening: lists become runs in two shared arrays,
 * names_ and patterns_, and rows refer to a run by its start and length.
 * emit_permission_set_source then writes each table as a constexpr array, followed by a
 * make_permission_set function that hands the arrays to shell::assemble_permission_set. The same
 * tables can also be used directly in memory through view().
 */
#include "permission_set_emitter.hpp"

#include <cstdio>

namespace generator {

namespace {

using shell::permission_tables::grant_row;
using shell::permission_tables::permission_row;
using shell::permission_tables::scope_row;
using shell::permission_tables::span_ref;

std::uint32_t index_of(std::size_t size) { return static_cast<std::uint32_t>(size); }

// Written as start and length: {3, 2} covers items 3 and 4 of the array it refers to.
std::string span_text(span_ref ref) {
    return "{" + std::to_string(ref.first) + ", " + std::to_string(ref.count) + "}";
}

// Values are matched by position, so their order must follow the members of grant_row. A local,
// unscoped grant of "open" with one window pattern, first in the tables, becomes {"open"sv, {0,
// 1}, {1, 0}, false, {1, 0}, false, 0u}.
std::string grant_row_text(const grant_row& row) {
    return "{" + cpp_string_literal(row.command) + ", " + span_text(row.windows) + ", " + span_text(row.webviews) +
           ", " + (row.remote ? "true" : "false") + ", " + span_text(row.remote_urls) + ", " +
           (row.has_scope ? "true" : "false") + ", " + std::to_string(row.scope) + "u}";
}

// Serves both kinds of scope row: those for commands are told apart by id and leave the module
// unset, those for modules do the reverse.
std::string scope_row_text(const scope_row& row) {
    return "{" + std::to_string(row.id) + "u, " + cpp_string_literal(row.module) + ", " + span_text(row.allow) + ", " +
           span_text(row.deny) + "}";
}

// "constexpr std::array<type, n> name{{ ... }};" with one item a line.
template <typename Item, typename Format>
void emit_array(std::string& out, const char* type, const char* name, const std::vector<Item>& items, Format format) {
    // The doubled braces are for std::array and the plain array inside it; with a single pair, the
    // braces of the first row would be taken for the inner array's.
    out += "constexpr std::array<" + std::string(type) + ", " + std::to_string(items.size()) + "> " + name + "{{\n";
    for (const Item& item : items) out += "    " + format(item) + ",\n";
    out += "}};\n\n";
}

} // namespace

permission_set_tables::permission_set_tables(const shell::permission_set& set) : app_command_list_(set.app_command_list) {
    for (const auto& [name, module] : set.catalogue.modules) {
        // Taken before the push, so it is the position the module is about to get: 0 for the
        // first. Permission rows store this number instead of the name.
        const std::uint32_t module_index = index_of(modules_.size());
        modules_.push_back(keep(name));
        for (const auto& [identifier, entry] : module.permissions) {
            permission_row row;
            row.module = module_index;
            row.identifier = keep(identifier);
            row.description = keep(entry.description);
            // The three runs lie one after another in names_. With 10 names already stored, two
            // allowed commands, none denied and three members give {10, 2}, {12, 0} and {12, 3}.
            row.allow = add_names(entry.allow);
            row.deny = add_names(entry.deny);
            row.members = add_names(entry.members);
            permissions_.push_back(row);
        }
    }
    // Grants and denies get separate rows but append to the same patterns_ array, so the positions
    // of the denies continue after those of the grants.
    add_grants(set.grants, grants_);
    add_grants(set.denies, denies_);
    for (const auto& [id, scope] : set.command_scopes) {
        scope_row row;
        row.id = id;
        row.allow = add_names(scope.allow);
        row.deny = add_names(scope.deny);
        command_scopes_.push_back(row);
    }
    for (const auto& [module, scope] : set.global_scopes) {
        scope_row row;
        row.module = keep(module);
        row.allow = add_names(scope.allow);
        row.deny = add_names(scope.deny);
        global_scopes_.push_back(row);
    }
}

// The returned view points into storage_, so storage_ must leave existing strings in place when it
// grows; moving a short string would leave its view dangling. Equal texts are stored again each
// time.
std::string_view permission_set_tables::keep(std::string_view text) {
    return storage_.emplace_back(text);
}

span_ref permission_set_tables::add_names(const std::vector<std::string>& texts) {
    // The start is read before anything is appended, and keep() does not touch names_, so the run
    // stays contiguous. An empty list gives a count of 0 at the current end.
    span_ref ref{index_of(names_.size()), index_of(texts.size())};
    for (const std::string& text : texts) names_.push_back(keep(text));
    return ref;
}

span_ref permission_set_tables::add_patterns(const std::vector<shell::glob_pattern>& list) {
    span_ref ref{index_of(patterns_.size()), index_of(list.size())};
    // The pattern's text is stored, not its parsed form, because the table has to be printable as
    // source.
    for (const shell::glob_pattern& pattern : list) patterns_.push_back(keep(pattern.text()));
    return ref;
}

void permission_set_tables::add_grants(const shell::grant_table& table, std::vector<grant_row>& rows) {
    for (const auto& [command, grants] : table) {
        // Each grant gets a row that repeats the command, so three grants give three rows. A
        // command with an empty grant list leaves no row at all.
        for (const shell::grant& g : grants) {
            grant_row row;
            row.command = keep(command);
            row.windows = add_patterns(g.windows);
            row.webviews = add_patterns(g.webviews);
            row.remote = g.origin == shell::origin_kind::remote;
            row.remote_urls = add_patterns(g.remote_urls);
            row.has_scope = g.scope.has_value();
            // The 0 is only a filler when there is no scope; readers must look at has_scope first.
            row.scope = g.scope.value_or(0);
            rows.push_back(row);
        }
    }
}

// The strings reached through the view live in storage_, so it must not be used after this object
// is gone.
shell::permission_tables::view permission_set_tables::view() const {
    shell::permission_tables::view tables;
    tables.modules = modules_;
    tables.permissions = permissions_;
    tables.names = names_;
    tables.patterns = patterns_;
    tables.grants = grants_;
    tables.denies = denies_;
    tables.command_scopes = command_scopes_;
    tables.global_scopes = global_scopes_;
    tables.app_command_list = app_command_list_;
    return tables;
}

std::string cpp_string_literal(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 could be negative,
        // fail the range test for the wrong reason and print as a huge octal number. Here it
        // becomes \303.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            literal += c;
        } else {
            char escape[5];
            // An octal escape ends after three digits, so a digit that follows stays separate: a
            // newline and then '1' gives \0121, read as \012 and '1'. A hex escape would swallow
            // it. The buffer fits a backslash, three digits and the terminator.
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
            literal += escape;
        }
    }
    // The sv suffix takes the length from the literal, so text with an embedded zero byte is not
    // cut short. It relies on the using-directive that the generated source contains.
    return literal + "\"sv";
}

std::string emit_permission_set_source(const shell::permission_set& set) {
    const permission_set_tables tables(set);
    const auto text = [](std::string_view s) { return cpp_string_literal(s); };
    std::string out;
    out += "// The command permission set, generated from the shell's permission catalogue and the grant records.\n"
           "#include <array>\n#include <cstdint>\n#include <string_view>\n\n#include \"shell/permissions.hpp\"\n\n"
           "namespace shell::generated {\n\nnamespace {\n\nusing namespace std::string_view_literals;\n\n";
    // The array names passed here are repeated in the function text below; change both together,
    // or the generated source will not compile.
    emit_array(out, "std::string_view", "permission_modules", tables.modules(), text);
    emit_array(out, "std::string_view", "permission_names", tables.names(), text);
    emit_array(out, "std::string_view", "permission_patterns", tables.patterns(), text);
    emit_array(out, "shell::permission_tables::permission_row", "permission_rows", tables.permissions(),
               [](const permission_row& row) {
                   // Also matched by position, so the order must follow the members of
                   // permission_row.
                   return "{" + std::to_string(row.module) + ", " + cpp_string_literal(row.identifier) + ", " +
                          cpp_string_literal(row.description) + ", " + span_text(row.allow) + ", " +
                          span_text(row.deny) + ", " + span_text(row.members) + "}";
               });
    emit_array(out, "shell::permission_tables::grant_row", "permission_grants", tables.grants(), grant_row_text);
    emit_array(out, "shell::permission_tables::grant_row", "permission_denies", tables.denies(), grant_row_text);
    emit_array(out, "shell::permission_tables::scope_row", "permission_command_scopes", tables.command_scopes(), scope_row_text);
    emit_array(out, "shell::permission_tables::scope_row", "permission_global_scopes", tables.global_scopes(), scope_row_text);
    // The arrays sit in an unnamed namespace and stay private to the generated source;
    // make_permission_set is defined outside it so that other sources can call it.
    out += "} // namespace\n\n"
           "shell::result<shell::permission_set> make_permission_set() {\n"
           "    shell::permission_tables::view tables;\n"
           "    tables.modules = permission_modules;\n"
           "    tables.permissions = permission_rows;\n"
           "    tables.names = permission_names;\n"
           "    tables.patterns = permission_patterns;\n"
           "    tables.grants = permission_grants;\n"
           "    tables.denies = permission_denies;\n"
           "    tables.command_scopes = permission_command_scopes;\n"
           "    tables.global_scopes = permission_global_scopes;\n"
           "    tables.app_command_list = " + std::string(tables.app_command_list() ? "true" : "false") + ";\n"
           "    return shell::assemble_permission_set(tables);\n"
           "}\n\n"
           "} // namespace shell::generated\n";
    return out;
}

} // namespace generator
