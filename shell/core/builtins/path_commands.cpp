// The path module: POSIX-style path text functions (rules in posix_path.hpp).
// Nothing here reads the filesystem; resolve_directory is not offered.

#include "builtins/builtin_args.hpp"
#include "builtins/builtin_commands.hpp"
#include "builtins/posix_path.hpp"

namespace shell {

namespace {
using nlohmann::json;

// A command of one "path" string argument.
template <typename Function>
builtin_function on_path(const char* name, Function function) {
    // The name is captured as a bare pointer, so it must outlive the registered command; the
    // string literals passed below do.
    return [name, function](const builtin_call& c) -> result<json> {
        const builtin_args args(name, c.args);
        auto path = args.string("path");
        if (!path) return std::move(path).error_value();
        // The function's return type may vary, a string for dirname or a bool for is_absolute, as
        // long as JSON can be built from it.
        return json(function(*path));
    };
}
} // namespace

void register_path_commands(builtin_commands& table) {
    // Written out instead of using on_path because it takes a second, optional argument.
    table.add("path", "basename", [](const builtin_call& c) -> result<json> {
        const builtin_args args("basename", c.args);
        auto path = args.string("path");
        if (!path) return std::move(path).error_value();
        auto ext = args.optional_string("ext");
        if (!ext) return std::move(ext).error_value();
        // An absent or null "ext" becomes an empty string, which strips nothing.
        return json(posix_path::basename(*path, ext->value_or("")));
    });
    table.add("path", "dirname", on_path("dirname", [](const std::string& p) { return posix_path::dirname(p); }));
    table.add("path", "extname", on_path("extname", [](const std::string& p) { return posix_path::extname(p); }));
    table.add("path", "is_absolute", on_path("is_absolute", [](const std::string& p) { return posix_path::is_absolute(p); }));
    table.add("path", "normalize", on_path("normalize", [](const std::string& p) { return posix_path::normalize(p); }));
    table.add("path", "join", [](const builtin_call& c) -> result<json> {
        const builtin_args args("join", c.args);
        auto paths = args.strings("paths");
        if (!paths) return std::move(paths).error_value();
        // An empty array is valid and gives ".", since joining nothing normalizes an empty path.
        return json(posix_path::join(*paths));
    });
    table.add("path", "resolve", [](const builtin_call& c) -> result<json> {
        const builtin_args args("resolve", c.args);
        auto paths = args.strings("paths");
        if (!paths) return std::move(paths).error_value();
        auto resolved = posix_path::resolve(*paths);
        // Only the message is taken from the path function's error; passing it through fail puts
        // "resolve: " in front, like this command's other errors.
        if (!resolved) return args.fail(resolved.error_value().message);
        return json(*resolved);
    });
}

} // namespace shell
