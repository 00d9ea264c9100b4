// The window's own fullscreen state for the GTK backend: what was asked for answers
// queries until the window manager confirms it.

#include "gtk_backend.hpp"

namespace shell::gtk {

result<bool> gtk_backend::is_fullscreen_impl(const std::string& label) {
    auto* entry = find(label);
    if (entry->requested_fullscreen) return *entry->requested_fullscreen;
    return gtk_window_is_fullscreen(entry->window) != FALSE;
}

result<void> gtk_backend::set_fullscreen_impl(const std::string& label, bool on) {
    auto* entry = find(label);
    entry->requested_fullscreen = on;
    if (on)
        gtk_window_fullscreen(entry->window);
    else
        gtk_window_unfullscreen(entry->window);
    return {};
}

void gtk_backend::fullscreen_changed(GtkWindow* window) {
    for (auto& [label, entry] : windows_)
        if (entry->window == window && entry->requested_fullscreen &&
            *entry->requested_fullscreen == (gtk_window_is_fullscreen(window) != FALSE))
            entry->requested_fullscreen.reset();
}

} // namespace shell::gtk
