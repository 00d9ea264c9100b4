#include "gtk_rendering_switch.hpp"

#include "loop/callback_guard.hpp"
#include "rendering_choice.hpp"

#include <gtk/gtk.h>

#include <optional>

namespace shell::gtk {

namespace {

struct frame_watch {
    WebKitWebView* webview;
    GdkFrameClock* clock = nullptr;
    gulong after_paint = 0;
    std::optional<compositing_switch> rule;
};

constexpr const char* watch_key = "quillabront-frame-watch";

void stop_clock(frame_watch& watch) {
    if (watch.clock) {
        g_signal_handler_disconnect(watch.clock, watch.after_paint);
        g_object_unref(watch.clock);
    }
    watch.clock = nullptr;
    watch.after_paint = 0;
}

double display_hz(GtkWidget* widget) {
    auto* surface = gtk_native_get_surface(gtk_widget_get_native(widget));
    auto* monitor = surface ? gdk_display_get_monitor_at_surface(gtk_widget_get_display(widget), surface) : nullptr;
    const int millihertz = monitor ? gdk_monitor_get_refresh_rate(monitor) : 0;
    return millihertz > 0 ? millihertz / 1000.0 : 60.0;
}

void on_after_paint(GdkFrameClock* clock, gpointer data) {
    run_guarded([&] {
        auto& watch = *static_cast<frame_watch*>(data);
        if (!watch.rule) watch.rule.emplace(display_hz(GTK_WIDGET(watch.webview)));
        const double seconds = static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / G_USEC_PER_SEC;
        if (!watch.rule->frame_painted(seconds)) return;
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(watch.webview),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
        stop_clock(watch);
    });
}

void on_realize(GtkWidget* widget, gpointer data) {
    auto& watch = *static_cast<frame_watch*>(data);
    if (watch.rule && watch.rule->decided()) return;
    stop_clock(watch);
    watch.clock = GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(widget)));
    watch.after_paint = g_signal_connect(watch.clock, "after-paint", G_CALLBACK(on_after_paint), &watch);
}

void on_unrealize(GtkWidget*, gpointer data) { stop_clock(*static_cast<frame_watch*>(data)); }

} // namespace

void watch_frames_for_compositing(WebKitWebView* webview) {
    auto* watch = new frame_watch{webview, nullptr, 0, std::nullopt};
    g_object_set_data_full(G_OBJECT(webview), watch_key, watch, [](gpointer data) {
        auto* w = static_cast<frame_watch*>(data);
        stop_clock(*w);
        delete w;
    });
    g_signal_connect(webview, "realize", G_CALLBACK(on_realize), watch);
    g_signal_connect(webview, "unrealize", G_CALLBACK(on_unrealize), watch);
}

} // namespace shell::gtk
