#include "setup.hpp"

#include "shell/fatal.hpp"

namespace quillabront {

std::string start_address_text(const std::optional<shell::frontend_location>& frontend) {
    if (frontend)
        if (const auto* address = std::get_if<shell::url>(&*frontend)) return address->href();
    return std::string(builtin_game_site);
}

shell::result<void> setup(shell::app& app) {
    const auto text = start_address_text(app.config().frontend);
    auto start = shell::url::parse(text);
    if (!start) throw shell::fatal_error("invalid start address \"" + text + "\": " + start.error_value().message);

    shell::window_description main_window;
    main_window.label = "main";
    main_window.start_url = std::move(*start);
    main_window.title = "Quillabront";
    main_window.inner_size = {1280, 800};
    main_window.min_inner_size = shell::logical_size{800, 600};
    main_window.resizable = true;
    main_window.maximized = true;
    main_window.scripts.push_back({page_start_up_script, shell::script_frames::top_level_only});

    // The window lives on in the shell's registry under its label; the handle is not kept.
    auto created = app.create_window(main_window);
    if (!created) return std::move(created).error_value();
    return {};
}

} // namespace quillabront
