#pragma once
// Turns grant records into the grant and deny tables: every reference expanded through
// its groups, one grant per command per reference.

#include <vector>

#include "permission_catalogue_loader.hpp"
#include "permissions/permission_check.hpp"
#include "shell/result.hpp"

namespace generator {

struct derived_tables {
    shell::grant_table grants;
    shell::grant_table denies;
};

// Fails on a reference to an unknown module or permission, a cycle of groups, or a
// pattern that does not parse; each message names the culprit.
shell::result<derived_tables> derive_tables(const shell::permission_catalogue& catalogue,
                                            const std::vector<grant_record>& records);

// The whole set: the derived tables plus the catalogue; no scopes, no application command list.
shell::result<shell::permission_set> derive_permission_set(shell::permission_catalogue catalogue,
                                                           const std::vector<grant_record>& records);

} // namespace generator
