// The window module: queries answer from the real window; two commands change it
// (set_fullscreen, internal_toggle_maximize). Every command acts on the calling
// window (see builtin_target.hpp).

#include <utility>
#include <vector>

#include "builtins/builtin_args.hpp"
#include "builtins/builtin_commands.hpp"
#include "builtins/builtin_target.hpp"
#include "loop/runtime.hpp"
#include "builtins/window_facts_json.hpp"

namespace shell {

namespace {
using nlohmann::json;
using fact_reader = result<json> (*)(const window_facts&);

// Crosses to the event-loop thread, because backend::facts answers with an error anywhere else. A
// label that names no window also comes back as an error, so callers need just one check before
// they read the facts.
result<window_facts> facts_of(runtime& rt, const std::string& label) {
    return rt.on_loop<window_facts>([&] { return rt.platform().facts(label); });
}

// backend::monitors() has no thread check of its own, unlike facts(), so going through on_loop is
// what keeps this call on the loop thread. The lambda spells out its return type so that the plain
// vector is wrapped in a result.
result<std::vector<monitor_facts>> monitors_of(runtime& rt) {
    return rt.on_loop<std::vector<monitor_facts>>([&]() -> result<std::vector<monitor_facts>> {
        return rt.platform().monitors();
    });
}

// Queries that read one thing from the window's facts.
const std::pair<const char*, fact_reader> fact_queries[] = {
    {"inner_position", [](const window_facts& f) -> result<json> { return position_json(f.inner_position); }},
    {"inner_size", [](const window_facts& f) -> result<json> { return size_json(f.inner_size); }},
    {"outer_position", [](const window_facts& f) -> result<json> { return position_json(f.outer_position); }},
    {"outer_size", [](const window_facts& f) -> result<json> { return size_json(f.outer_size); }},
    {"scale_factor", [](const window_facts& f) -> result<json> { return json(f.scale_factor); }},
    {"title", [](const window_facts& f) -> result<json> { return json(f.title); }},
    {"theme", [](const window_facts& f) -> result<json> { return json(f.theme == "dark" ? "dark" : "light"); }},
    {"is_always_on_top", [](const window_facts& f) -> result<json> { return json(f.always_on_top); }},
    {"is_closable", [](const window_facts& f) -> result<json> { return json(f.closable); }},
    {"is_decorated", [](const window_facts& f) -> result<json> { return json(f.decorated); }},
    {"is_enabled", [](const window_facts& f) -> result<json> { return json(f.enabled); }},
    {"is_focused", [](const window_facts& f) -> result<json> { return json(f.focused); }},
    {"is_maximizable", [](const window_facts& f) -> result<json> { return json(f.maximizable); }},
    {"is_maximized", [](const window_facts& f) -> result<json> { return json(f.maximized); }},
    {"is_minimizable", [](const window_facts& f) -> result<json> { return json(f.minimizable); }},
    {"is_minimized", [](const window_facts& f) -> result<json> { return json(f.minimized); }},
    {"is_resizable", [](const window_facts& f) -> result<json> { return json(f.resizable); }},
    {"is_visible", [](const window_facts& f) -> result<json> { return json(f.visible); }},
    {"current_monitor", [](const window_facts& f) -> result<json> {
         // Having no current monitor is a normal answer here, so the page gets null and not an
         // error. Wrapping nullptr in json gives both branches the same type.
         return f.current_monitor ? monitor_json(*f.current_monitor) : json(nullptr);
     }},
    {"cursor_position", [](const window_facts& f) -> result<json> {
         // The optional must be tested before it is read. A missing position is reported as an
         // error, so a successful answer is always an object with x and y.
         if (!f.cursor_position)
             return make_error(error_code::unavailable, "cursor_position: the cursor's position is not available");
         return position_json(*f.cursor_position);
     }},
};

// Half-open rectangles, so a point on the edge between two monitors belongs to one.
bool contains(const monitor_facts& m, double x, double y) {
    // With one monitor at x 0 and width 1920 and the next starting at x 1920, the point 1919.5
    // falls in the first and 1920 in the second. Adding in double also keeps a large position plus
    // a width from overflowing an integer type.
    return x >= m.position.x && x < static_cast<double>(m.position.x) + m.size.width && y >= m.position.y &&
           y < static_cast<double>(m.position.y) + m.size.height;
}

// Registers a window command that first settles which window it acts on.
void add_window_command(builtin_commands& table, const char* name,
                        result<json> (*body)(const builtin_call&, const builtin_args&, const std::string& label)) {
    // The stored function outlives this call, so it captures name and body by value. Copying name
    // copies just the pointer, so the text must live as long as the table; the callers pass string
    // literals. Because body is a plain function pointer, the lambdas handed in cannot capture
    // anything.
    table.add("window", name, [name, body](const builtin_call& c) -> result<json> {
        const builtin_args args(name, c.args);
        auto label = addressed_window(c, args);
        // A call whose target cannot be settled ends here, so a body never runs without a valid
        // label result.
        if (!label) return std::move(label).error_value();
        return body(c, args, *label);
    });
}
} // namespace

// Fills the table from two sources: the fact_queries array for commands that read one value, and
// add_window_command for those that need their own steps. Nothing is asked of the platform here;
// that happens when a page calls a command.
void register_window_commands(builtin_commands& table) {
    for (const auto& query : fact_queries) {
        // Plain copies: clang 14 cannot capture structured bindings.
        const char* name = query.first;
        const fact_reader read = query.second;
        // Repeats the steps of add_window_command because the reader has to be captured, which a
        // plain function pointer cannot do. The order matters: label, then facts, then the reader,
        // with each failure returned before the next step. Every call fetches the facts afresh, so
        // an answer reflects the window at that moment.
        table.add("window", name, [name, read](const builtin_call& c) -> result<json> {
            const builtin_args args(name, c.args);
            auto label = addressed_window(c, args);
            if (!label) return std::move(label).error_value();
            auto facts = facts_of(c.rt, *label);
            if (!facts) return std::move(facts).error_value();
            return read(*facts);
        });
    }

    add_window_command(table, "is_fullscreen", [](const builtin_call& c, const builtin_args&, const std::string& label) -> result<json> {
        // The backend's own query also answers a change the window manager has not confirmed yet.
        auto on = c.rt.on_loop<bool>([&] { return c.rt.platform().is_fullscreen(label); });
        if (!on) return std::move(on).error_value();
        return json(*on);
    });
    add_window_command(table, "set_fullscreen", [](const builtin_call& c, const builtin_args& args, const std::string& label) -> result<json> {
        // The argument is checked before crossing to the loop thread, so a missing or mistyped
        // value leaves the window as it was.
        const auto value = args.boolean("value");
        if (!value) return value.error_value();
        auto done = c.rt.on_loop<void>([&] { return c.rt.platform().set_fullscreen(label, *value); });
        if (!done) return std::move(done).error_value();
        return json(nullptr);
    });
    add_window_command(table, "internal_toggle_maximize", [](const builtin_call& c, const builtin_args&, const std::string& label) -> result<json> {
        // A window the user cannot resize is not maximized from a page either.
        auto done = c.rt.on_loop<void>([&]() -> result<void> {
            // Reading the state and changing it happen in one task on the loop thread, so no other
            // loop task can come between them. A window with maximized true gets
            // set_maximized(label, false), and the reverse.
            auto facts = c.rt.platform().facts(label);
            if (!facts) return std::move(facts).error_value();
            // This counts as success: the page receives null, just as it does after a real toggle.
            if (!facts->resizable) return {};
            return c.rt.platform().set_maximized(label, !facts->maximized);
        });
        if (!done) return std::move(done).error_value();
        return json(nullptr);
    });
    // The settled label goes unused, but a call whose target is refused still fails before the
    // list is built.
    add_window_command(table, "get_all_windows", [](const builtin_call& c, const builtin_args&, const std::string&) -> result<json> {
        // Starting from an explicit array makes the answer [] when nothing is registered; a
        // default json value would be null.
        json labels = json::array();
        for (const auto& [window, webview] : c.rt.registered_windows()) labels.push_back(window);
        return labels;
    });
    add_window_command(table, "available_monitors", [](const builtin_call& c, const builtin_args&, const std::string&) -> result<json> {
        auto monitors = monitors_of(c.rt);
        if (!monitors) return std::move(monitors).error_value();
        json list = json::array();
        for (const auto& m : *monitors) list.push_back(monitor_json(m));
        return list;
    });
    // GTK 4 has no notion of a primary monitor; the first one the backend lists counts as it.
    add_window_command(table, "primary_monitor", [](const builtin_call& c, const builtin_args&, const std::string&) -> result<json> {
        auto monitors = monitors_of(c.rt);
        if (!monitors) return std::move(monitors).error_value();
        // front() may be called on a non-empty list only, hence the test first. With no monitors
        // the answer is null.
        return monitors->empty() ? json(nullptr) : monitor_json(monitors->front());
    });
    // Both coordinates are read before the monitors are fetched, so a bad argument costs no trip
    // to the loop thread. They are compared with monitor positions as given, without scaling, so
    // they must be physical pixels.
    add_window_command(table, "monitor_from_point", [](const builtin_call& c, const builtin_args& args, const std::string&) -> result<json> {
        const auto x = args.number("x");
        if (!x) return x.error_value();
        const auto y = args.number("y");
        if (!y) return y.error_value();
        auto monitors = monitors_of(c.rt);
        if (!monitors) return std::move(monitors).error_value();
        // The first match wins, so where monitors overlap the backend's listing order decides.
        for (const auto& m : *monitors)
            if (contains(m, *x, *y)) return monitor_json(m);
        // A point outside every monitor, such as in a gap between two of them, is answered with
        // null and is not an error.
        return json(nullptr);
    });
}

} // namespace shell
