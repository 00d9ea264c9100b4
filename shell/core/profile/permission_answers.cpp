/*
 * Converts between the answers file and a map from kind to answer. Reading is lenient: load turns
 * each failure into an empty set, and parse skips members it cannot use. store goes through load,
 * set and serialize, so what it writes is always in the form serialize produces.
 */
#include "profile/permission_answers.hpp"

#include <nlohmann/json.hpp>

#include "profile/profile_files.hpp"

namespace shell {

namespace {
// Larger than any answers file the client writes by far; a bigger one is not its own.
constexpr std::size_t largest_file = 64 * 1024;

std::optional<permission_answer> answer_named(std::string_view name) {
    if (name == "granted") return permission_answer::granted;
    if (name == "denied") return permission_answer::denied;
    return std::nullopt;
}
} // namespace

std::string_view permission_answer_name(permission_answer answer) {
    return answer == permission_answer::granted ? "granted" : "denied";
}

result<permission_answers> permission_answers::parse(std::string_view text) {
    // The last argument turns exceptions off, so bad syntax comes back as a discarded value that
    // the next line tests.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return make_error(error_code::invalid_input, "the permission answers are not a JSON object");
    permission_answers answers;
    for (const auto& [kind, value] : document.items()) {
        if (!value.is_string()) continue;
        if (const auto answer = answer_named(value.get_ref<const std::string&>())) answers.set(kind, *answer);
    }
    return answers;
}

permission_answers permission_answers::load(const native_path& file) {
    const auto text = read_small_file(file, largest_file);
    if (!text) return {};
    auto answers = parse(*text);
    return answers ? std::move(*answers) : permission_answers{};
}

std::optional<permission_answer> permission_answers::find(std::string_view kind) const {
    // The map's transparent comparison lets the view be looked up without building a string.
    const auto it = answers_.find(kind);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

void permission_answers::set(std::string_view kind, permission_answer answer) {
    // A later answer for the same kind replaces the earlier one.
    answers_.insert_or_assign(std::string(kind), answer);
}

std::string permission_answers::serialize() const {
    std::string out = "{";
    // The separator goes before each member, and only the first gets a bare newline, so no comma
    // trails the last one. An empty set comes out as "{}".
    const char* separator = "\n";
    for (const auto& [kind, answer] : answers_) {
        out += separator;
        // Dumping the kind as JSON quotes it and escapes characters such as '"' that would break
        // the file.
        out += "  " + nlohmann::json(kind).dump() + ": \"" + std::string(permission_answer_name(answer)) + "\"";
        separator = ",\n";
    }
    out += answers_.empty() ? "}\n" : "\n}\n";
    return out;
}

result<void> permission_answers::store(const native_path& file, std::string_view kind, permission_answer answer) {
    // Starting from the file's current answers keeps those for other kinds, which writing this
    // answer alone would lose.
    auto answers = load(file);
    answers.set(kind, answer);
    return replace_file(file, answers.serialize());
}

} // namespace shell
