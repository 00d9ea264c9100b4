/*
 * Expands the permission references of grant records into per-command grant and deny tables. For
 * each record, derive_record first turns the window, webview and URL patterns into at most two
 * grants, then walks each reference through its groups with an expander and appends those same
 * grants to each command that the permissions found allow or deny. derive_permission_set joins the
 * tables with the catalogue. The first error ends the derivation, and no partial table is
 * returned.
 */
#include "grant_derivation.hpp"

#include <algorithm>
#include <string>

namespace generator {

namespace {

shell::error derivation_error(const std::string& source, const std::string& field, const std::string& problem) {
    return shell::make_error(shell::error_code::invalid_input, source + ": " + field + ": " + problem);
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Both pointers lead into the catalogue, which must outlive them. The module is kept beside the
// entry because a group's member may belong to another module, and the full command names are
// built from the module's name.
struct expanded_permission {
    const shell::permission_module* module;
    const shell::permission* entry;
};

// Expands one reference depth first, keeping the chain of groups being expanded so that
// a group reached again through its own members is reported as a cycle.
class expander {
public:
    explicit expander(const shell::permission_catalogue& catalogue) : catalogue_(catalogue) {}

    // `problem` receives the reason on failure.
    bool expand(const permission_reference& reference, std::vector<expanded_permission>& out, std::string& problem) {
        // The module is looked up apart from the permission so that the message can tell which of
        // the two is unknown.
        const auto module = catalogue_.modules.find(reference.module);
        if (module == catalogue_.modules.end()) {
            problem = "unknown module " + in_quotes(reference.module);
            return false;
        }
        const shell::permission* entry = catalogue_.find(reference.module, reference.identifier);
        const std::string name = reference.module + ":" + reference.identifier;
        if (!entry) {
            problem = "unknown permission " + in_quotes(name);
            return false;
        }
        // The chain holds only the permissions still being expanded, so one reached twice by
        // separate paths is no cycle; it is added to `out` twice. If a:x holds a:y and a:y holds
        // a:x, the message ends in "a:x -> a:y -> a:x".
        if (std::find(chain_.begin(), chain_.end(), name) != chain_.end()) {
            problem = "permission groups form a cycle: ";
            for (auto it = std::find(chain_.begin(), chain_.end(), name); it != chain_.end(); ++it) problem += *it + " -> ";
            problem += name;
            return false;
        }
        // Pushed before the members are visited, so that a group listing itself is caught as well.
        // The entry goes to `out` ahead of its members.
        chain_.push_back(name);
        out.push_back({&module->second, entry});
        for (const std::string& member : entry->members) {
            const auto member_reference = split_reference(member, reference.module);
            if (!member_reference) {
                problem = "member " + in_quotes(member) + " of " + in_quotes(name) + " is not a reference";
                return false;
            }
            // A failure leaves the chain unpopped, so an expander must not be used again after
            // one; derive_record makes a new one for each reference.
            if (!expand(*member_reference, out, problem)) return false;
        }
        chain_.pop_back();
        return true;
    }

private:
    const shell::permission_catalogue& catalogue_;
    std::vector<std::string> chain_;
};

// Stops at the first pattern that does not parse and names it by a zero-based index, such as
// windows[1] for the second.
shell::result<std::vector<shell::glob_pattern>> parse_patterns(const grant_record& record,
                                                               const std::vector<std::string>& texts,
                                                               const std::string& field) {
    std::vector<shell::glob_pattern> patterns;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto pattern = shell::glob_pattern::parse(texts[i]);
        if (!pattern)
            return derivation_error(record.source, field + "[" + std::to_string(i) + "]",
                                    "pattern " + in_quotes(texts[i]) + " does not parse: " +
                                        pattern.error_value().message);
        patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

// The grants one reference of `record` adds per command: a local one and/or a remote one.
shell::result<std::vector<shell::grant>> record_grants(const grant_record& record) {
    auto windows = parse_patterns(record, record.windows, "windows");
    if (!windows) return std::move(windows).error_value();
    auto webviews = parse_patterns(record, record.webviews, "webviews");
    if (!webviews) return std::move(webviews).error_value();
    auto urls = parse_patterns(record, record.remote_urls, "remote.urls");
    if (!urls) return std::move(urls).error_value();

    std::vector<shell::grant> grants;
    shell::grant base;
    base.windows = std::move(*windows);
    base.webviews = std::move(*webviews);
    // The local grant is copied before `base` is changed below, so it keeps the default origin and
    // gets no URLs. A record that is not local and has no URLs gives no grants at all.
    if (record.local) grants.push_back(base);
    if (!urls->empty()) {
        base.origin = shell::origin_kind::remote;
        base.remote_urls = std::move(*urls);
        grants.push_back(std::move(base));
    }
    return grants;
}

shell::result<void> derive_record(const shell::permission_catalogue& catalogue, const grant_record& record,
                                  derived_tables& tables) {
    // Built once per record and before the loop, so a bad pattern is reported even when the record
    // lists no permissions.
    auto grants = record_grants(record);
    if (!grants) return std::move(grants).error_value();
    for (std::size_t i = 0; i < record.permissions.size(); ++i) {
        const std::string field = "permissions[" + std::to_string(i) + "]";
        const std::string& text = record.permissions[i];
        const auto reference = split_reference(text);
        if (!reference) return derivation_error(record.source, field, in_quotes(text) + " is not a reference \"<module>:<identifier>\"");
        std::vector<expanded_permission> expanded;
        std::string problem;
        if (!expander(catalogue).expand(*reference, expanded, problem))
            return derivation_error(record.source, field, problem + " (reached from " + in_quotes(text) + ")");
        for (const auto& [module, entry] : expanded) {
            for (const std::string& command : entry->allow) {
                auto& list = tables.grants[shell::full_command_name(module->name, command)];
                // Copied rather than moved, since the same grants serve the commands that follow.
                // Repeats are not merged.
                list.insert(list.end(), grants->begin(), grants->end());
            }
            // A deny gets the same windows, webviews and URLs as a grant from this record would.
            for (const std::string& command : entry->deny) {
                auto& list = tables.denies[shell::full_command_name(module->name, command)];
                list.insert(list.end(), grants->begin(), grants->end());
            }
        }
    }
    return {};
}

} // namespace

shell::result<derived_tables> derive_tables(const shell::permission_catalogue& catalogue,
                                            const std::vector<grant_record>& records) {
    derived_tables tables;
    for (const grant_record& record : records) {
        if (auto ok = derive_record(catalogue, record, tables); !ok) return std::move(ok).error_value();
    }
    return tables;
}

shell::result<shell::permission_set> derive_permission_set(shell::permission_catalogue catalogue,
                                                           const std::vector<grant_record>& records) {
    auto tables = derive_tables(catalogue, records);
    if (!tables) return std::move(tables).error_value();
    shell::permission_set set;
    set.grants = std::move(tables->grants);
    set.denies = std::move(tables->denies);
    // Moved last, because derive_tables reads the catalogue by reference and follows pointers into
    // it.
    set.catalogue = std::move(catalogue);
    return set;
}

} // namespace generator
