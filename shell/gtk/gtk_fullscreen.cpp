#include "gtk_fullscreen.hpp"

#include <optional>

#include "loop/callback_guard.hpp"

namespace shell::gtk {

namespace {
// A change the window manager has not confirmed yet, kept on the window from its first.
using requested_fullscreen = std::optional<bool>;
constexpr const char* requested_key = "shell-requested-fullscreen";

requested_fullscreen* requested(GtkWindow* window) {
    return static_cast<requested_fullscreen*>(g_object_get_data(G_OBJECT(window), requested_key));
}

void on_fullscreened(GObject* window, GParamSpec*, gpointer data) {
    run_guarded([&] {
        auto& request = *static_cast<requested_fullscreen*>(data);
        if (request && *request == (gtk_window_is_fullscreen(GTK_WINDOW(window)) != FALSE)) request.reset();
    });
}
} // namespace

bool is_window_fullscreen(GtkWindow* window) {
    if (const auto* request = requested(window); request && *request) return **request;
    return gtk_window_is_fullscreen(window) != FALSE;
}

void set_window_fullscreen(GtkWindow* window, bool on) {
    auto* request = requested(window);
    if (!request) {
        request = new requested_fullscreen;
        g_object_set_data_full(G_OBJECT(window), requested_key, request,
                               [](gpointer data) { delete static_cast<requested_fullscreen*>(data); });
        // The window's data outlives its handlers.
        g_signal_connect(window, "notify::fullscreened", G_CALLBACK(on_fullscreened), request);
    }
    *request = on;
    if (on)
        gtk_window_fullscreen(window);
    else
        gtk_window_unfullscreen(window);
}

} // namespace shell::gtk
