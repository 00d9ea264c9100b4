/*
 * Provides counting and lookup over the permission catalogue, equality of grants, and the texts
 * for command names and refusals.
 */
#include "permissions/permission_check.hpp"

#include <algorithm>

namespace shell {

std::size_t permission_catalogue::permission_count() const {
    std::size_t count = 0;
    for (const auto& [name, module] : modules) count += module.permissions.size();
    return count;
}

// An unknown module and an unknown identifier both give null. The pointer leads into the catalogue
// itself and is valid only while that entry exists.
const permission* permission_catalogue::find(std::string_view module, std::string_view identifier) const {
    const auto found_module = modules.find(std::string(module));
    if (found_module == modules.end()) return nullptr;
    const auto& permissions = found_module->second.permissions;
    const auto found = permissions.find(std::string(identifier));
    return found == permissions.end() ? nullptr : &found->second;
}

namespace {

// Compares the patterns as written and in order, so "**" and "*" differ here although they match
// the same texts.
bool same_texts(const std::vector<glob_pattern>& a, const std::vector<glob_pattern>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const glob_pattern& x, const glob_pattern& y) { return x.text() == y.text(); });
}

} // namespace

bool operator==(const grant& a, const grant& b) {
    return a.origin == b.origin && a.scope == b.scope && same_texts(a.windows, b.windows) &&
           same_texts(a.webviews, b.webviews) && same_texts(a.remote_urls, b.remote_urls);
}

std::string full_command_name(std::string_view module, std::string_view command) {
    constexpr std::string_view core_prefix = "core:";
    // Module "core:window" with command "close" gives "plugin:window|close"; a module without the
    // prefix keeps its whole name.
    if (module.starts_with(core_prefix)) module.remove_prefix(core_prefix.size());
    std::string name = "plugin:";
    name.append(module).append("|").append(command);
    return name;
}

std::string acl_refusal_text(std::string_view command) {
    std::string text = "Command ";
    text.append(command).append(" not allowed by ACL");
    return text;
}

} // namespace shell
