#include "gtk_page_fullscreen.hpp"

#include "loop/callback_guard.hpp"

namespace shell::gtk {

namespace {

// A world of our own: a page cannot replace document.exitFullscreen there. Frames inside
// the page leave too, as exitFullscreen() on the top document unwinds them.
constexpr const char* world_name = "shell-fullscreen";
constexpr const char* leave_script =
    "if (document.fullscreenElement) document.exitFullscreen().catch(function () {});";
constexpr const char* page_fullscreen_key = "shell-page-fullscreen";

// FALSE: the engine goes on to change the window itself.
gboolean on_page_enters(WebKitWebView* webview, gpointer) {
    run_guarded([&] { g_object_set_data(G_OBJECT(webview), page_fullscreen_key, GINT_TO_POINTER(1)); });
    return FALSE;
}

gboolean on_page_leaves(WebKitWebView* webview, gpointer) {
    run_guarded([&] { g_object_set_data(G_OBJECT(webview), page_fullscreen_key, nullptr); });
    return FALSE;
}

void on_window_fullscreened(GObject* window, GParamSpec*, gpointer webview) {
    run_guarded([&] {
        if (!gtk_window_is_fullscreen(GTK_WINDOW(window))) ask_page_to_leave(WEBKIT_WEB_VIEW(webview));
    });
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    GtkWindow* window = on.window;
    g_signal_connect(webview, "enter-fullscreen", G_CALLBACK(on_page_enters), nullptr);
    g_signal_connect(webview, "leave-fullscreen", G_CALLBACK(on_page_leaves), nullptr);
    // The web view is the window's child and goes with it, so it outlives these handlers.
    g_signal_connect(window, "notify::fullscreened", G_CALLBACK(on_window_fullscreened), webview);
}
} // namespace

bool page_is_fullscreen(WebKitWebView* webview) {
    return g_object_get_data(G_OBJECT(webview), page_fullscreen_key) != nullptr;
}

void ask_page_to_leave(WebKitWebView* webview) {
    if (!page_is_fullscreen(webview)) return;
    webkit_web_view_evaluate_javascript(webview, leave_script, -1, world_name, nullptr, nullptr, nullptr, nullptr);
}

} // namespace shell::gtk

void shell::feature::keep_page_and_window_fullscreen_together(const setup& on) { gtk::install(on); }
