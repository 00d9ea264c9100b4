/*
 * Reads a command's JSON arguments into C++ types, returning errors instead of throwing. Each
 * typed reader runs the same steps: check that the arguments are an object or null, look the name
 * up, test the value's type, then convert. The type test has to come before get, which throws on a
 * mismatched type. Error texts go through fail, which puts the command's name in front.
 */
#include "builtins/builtin_args.hpp"

namespace shell {

builtin_args::builtin_args(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

result<void> builtin_args::check_object() const {
    // Null passes here and then has no members in find, so a required argument is reported as
    // missing rather than the arguments as malformed.
    if (args_.is_null() || args_.is_object()) return {};
    return fail("arguments must be an object");
}

const nlohmann::json* builtin_args::find(std::string_view name) const {
    // Keeps find usable without a prior check_object: null, an array or a string simply has no
    // named member. The pointer returned points into args_ and lives no longer than that value.
    if (!args_.is_object()) return nullptr;
    const auto it = args_.find(name);
    return it == args_.end() ? nullptr : &*it;
}

error builtin_args::fail(std::string_view text) const {
    return make_error(error_code::invalid_input, command_ + ": " + std::string(text));
}

error builtin_args::missing(std::string_view name, std::string_view kind) const {
    return fail("missing argument \"" + std::string(name) + "\" (" + std::string(kind) + ")");
}

error builtin_args::wrong(std::string_view name, std::string_view kind) const {
    return fail("argument \"" + std::string(name) + "\" must be " + std::string(kind));
}

result<bool> builtin_args::boolean(std::string_view name) const {
    if (auto ok = check_object(); !ok) return std::move(ok).error_value();
    const auto* v = find(name);
    if (!v) return missing(name, "a boolean");
    if (!v->is_boolean()) return wrong(name, "a boolean");
    return v->get<bool>();
}

result<double> builtin_args::number(std::string_view name) const {
    if (auto ok = check_object(); !ok) return std::move(ok).error_value();
    const auto* v = find(name);
    if (!v) return missing(name, "a number");
    // Integers pass as well as fractions; converting to double can round integers beyond 2^53.
    if (!v->is_number()) return wrong(name, "a number");
    return v->get<double>();
}

result<std::uint64_t> builtin_args::unsigned_integer(std::string_view name) const {
    if (auto ok = check_object(); !ok) return std::move(ok).error_value();
    const auto* v = find(name);
    constexpr std::string_view kind = "a non-negative integer";
    if (!v) return missing(name, kind);
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    // Negative integers parse as signed, fractions as floats; neither is an id.
    return wrong(name, kind);
}

result<std::string> builtin_args::string(std::string_view name) const {
    if (auto ok = check_object(); !ok) return std::move(ok).error_value();
    const auto* v = find(name);
    if (!v) return missing(name, "a string");
    if (!v->is_string()) return wrong(name, "a string");
    return v->get<std::string>();
}

result<std::vector<std::string>> builtin_args::strings(std::string_view name) const {
    if (auto ok = check_object(); !ok) return std::move(ok).error_value();
    const auto* v = find(name);
    constexpr std::string_view kind = "an array of strings";
    if (!v) return missing(name, kind);
    if (!v->is_array()) return wrong(name, kind);
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& item : *v) {
        // One wrong item fails the whole argument: ["a", 1] gives an error, not a partial list. An
        // empty array is accepted and gives an empty vector.
        if (!item.is_string()) return wrong(name, kind);
        out.push_back(item.get<std::string>());
    }
    return out;
}

result<std::optional<std::string>> builtin_args::optional_string(std::string_view name) const {
    if (auto ok = check_object(); !ok) return std::move(ok).error_value();
    const auto* v = find(name);
    // The outer result stays a success here, so callers must test it for an error first and the
    // inner optional for presence second.
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return wrong(name, "a string");
    return std::optional<std::string>(v->get<std::string>());
}

} // namespace shell
