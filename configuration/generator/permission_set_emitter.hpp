#pragma once
// Writes a permission set as C++ source: constant tables plus
// `shell::result<shell::permission_set> shell::generated::make_permission_set()`,
// which assembles the set from them at run time.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/permission_tables.hpp"

namespace generator {

// The flat tables a set is written as, held in memory: what the emitted source spells
// out, and what assemble_permission_set turns back into the set.
class permission_set_tables {
public:
    explicit permission_set_tables(const shell::permission_set& set);
    permission_set_tables(const permission_set_tables&) = delete;
    permission_set_tables& operator=(const permission_set_tables&) = delete;

    shell::permission_tables::view view() const;

    const std::vector<std::string_view>& modules() const { return modules_; }
    const std::vector<std::string_view>& names() const { return names_; }
    const std::vector<std::string_view>& patterns() const { return patterns_; }
    const std::vector<shell::permission_tables::permission_row>& permissions() const { return permissions_; }
    const std::vector<shell::permission_tables::grant_row>& grants() const { return grants_; }
    const std::vector<shell::permission_tables::grant_row>& denies() const { return denies_; }
    const std::vector<shell::permission_tables::scope_row>& command_scopes() const { return command_scopes_; }
    const std::vector<shell::permission_tables::scope_row>& global_scopes() const { return global_scopes_; }
    bool app_command_list() const { return app_command_list_; }

private:
    std::string_view keep(std::string_view text);
    shell::permission_tables::span_ref add_names(const std::vector<std::string>& texts);
    shell::permission_tables::span_ref add_patterns(const std::vector<shell::glob_pattern>& list);
    void add_grants(const shell::grant_table& table, std::vector<shell::permission_tables::grant_row>& rows);

    std::deque<std::string> storage_;   // owns the texts the views below point into; a deque never moves them
    std::vector<std::string_view> modules_;
    std::vector<std::string_view> names_;
    std::vector<std::string_view> patterns_;
    std::vector<shell::permission_tables::permission_row> permissions_;
    std::vector<shell::permission_tables::grant_row> grants_;
    std::vector<shell::permission_tables::grant_row> denies_;
    std::vector<shell::permission_tables::scope_row> command_scopes_;
    std::vector<shell::permission_tables::scope_row> global_scopes_;
    bool app_command_list_ = false;
};

// A C++ string_view literal ("..."sv) holding exactly `text`: quotes, backslashes and every
// byte outside printable ASCII are escaped (octal, so a following digit cannot join the escape).
std::string cpp_string_literal(std::string_view text);

// File-scope C++ source with its own includes, for the generated context file.
std::string emit_permission_set_source(const shell::permission_set& set);

} // namespace generator
