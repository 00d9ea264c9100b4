// Window geometry and state for the built-in window queries. GTK 4 hides window
// positions, so on X11 they come from the X server; elsewhere they read as 0, 0.

#include "gtk_backend.hpp"

#if SHELL_GTK_HAS_X11
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#endif

namespace shell::gtk {

namespace {
// Turns a logical length into device pixels, rounded to the nearest whole: 400 at scale 2 gives
// 800. Zero and negative lengths give 0, since converting a negative double to an unsigned type is
// undefined.
std::uint32_t scaled(int logical, double scale) { return logical > 0 ? static_cast<std::uint32_t>(logical * scale + 0.5) : 0; }

// GDK reports monitor geometry in logical pixels, so position and size are both multiplied by the
// scale factor: 1920x1080 at scale 2 becomes 3840x2160.
monitor_facts describe(GdkMonitor* monitor) {
    monitor_facts m;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const double scale = static_cast<double>(gdk_monitor_get_scale_factor(monitor));
    if (const char* connector = gdk_monitor_get_connector(monitor)) m.name = connector;
    m.scale_factor = scale;
    m.position = {static_cast<std::int32_t>(area.x * scale), static_cast<std::int32_t>(area.y * scale)};
    m.size = {scaled(area.width, scale), scaled(area.height, scale)};
    // Panels and docks are not subtracted; the work area is the whole monitor.
    m.work_area_position = m.position;
    m.work_area_size = m.size;
    return m;
}

#if SHELL_GTK_HAS_X11
// Position of the client area and of the frame the window manager put around it.
void read_x11_positions(GtkWindow* window, window_facts& facts) {
    auto* surface = gtk_native_get_surface(GTK_NATIVE(window));
    auto* display = gtk_widget_get_display(GTK_WIDGET(window));
    // An unrealized window has no surface, and a Wayland one is not an X11 surface; either way the
    // facts stay as the caller filled them.
    if (!surface || !GDK_IS_X11_SURFACE(surface) || !GDK_IS_X11_DISPLAY(display)) return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    const Window xid = gdk_x11_surface_get_xid(surface);
    Window child = 0;
    int left = 0, top = 0;
    // Maps the surface's own 0, 0 to root coordinates. X answers in device pixels, so no scaling
    // follows.
    XTranslateCoordinates(x, xid, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    facts.inner_position = {left, top};
    // Stands when the window manager added no frame.
    facts.outer_position = facts.inner_position;
    facts.outer_size = facts.inner_size;
    // Walk up to the window manager's frame, the top-level child of the root.
    Window root = 0, parent = 0, current = xid;
    Window* children = nullptr;
    unsigned int count = 0;
    // With root > frame > client, the first pass moves to the frame and the second finds the root
    // as parent and stops there. Xlib allocates the child list on each query, so each pass frees
    // it.
    while (XQueryTree(x, current, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        current = parent;
    }
    XWindowAttributes frame{};
    // The frame's parent is the root, so its x and y are already root coordinates.
    if (current != xid && XGetWindowAttributes(x, current, &frame)) {
        facts.outer_position = {frame.x, frame.y};
        facts.outer_size = {static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
    }
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen; the cursor position is then left unset.
    if (XQueryPointer(x, xid, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask))
        facts.cursor_position = physical_position{root_x, root_y};
}
#endif
} // namespace

result<window_facts> gtk_backend::facts_impl(const std::string& label) {
    auto* entry = find(label);
    GtkWindow* w = entry->window;
    window_facts facts;
    facts.scale_factor = static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
    // Once a surface exists, its scale replaces the widget's. This has to precede the sizes below,
    // which are multiplied by it.
    if (auto* surface = gtk_native_get_surface(GTK_NATIVE(w))) facts.scale_factor = static_cast<double>(gdk_surface_get_scale_factor(surface));
    const char* title = gtk_window_get_title(w);
    facts.title = title ? title : "";
    // Measured on the web view rather than the window, so that title bar space is not counted.
    facts.inner_size = {scaled(gtk_widget_get_width(GTK_WIDGET(entry->webview)), facts.scale_factor),
                        scaled(gtk_widget_get_height(GTK_WIDGET(entry->webview)), facts.scale_factor)};
    facts.outer_size = facts.inner_size;
    facts.fullscreen = gtk_window_is_fullscreen(w);
    facts.maximized = gtk_window_is_maximized(w);
    facts.focused = gtk_window_is_active(w);
    facts.decorated = gtk_window_get_decorated(w);
    facts.resizable = gtk_window_get_resizable(w);
    facts.visible = gtk_widget_get_visible(GTK_WIDGET(w));
    facts.closable = gtk_window_get_deletable(w);
    // Reported from the resizable flag, not queried separately.
    facts.maximizable = facts.resizable;
    facts.enabled = gtk_widget_get_sensitive(GTK_WIDGET(w));
    if (auto* surface = gtk_native_get_surface(GTK_NATIVE(w))) {
        if (GDK_IS_TOPLEVEL(surface))
            facts.minimized = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
        if (auto* monitor = gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(w)), surface))
            facts.current_monitor = describe(monitor);
    }
    gboolean dark = FALSE;
    // g_object_get writes a gboolean, which is int-sized, so a C++ bool would be overrun here.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    facts.theme = dark ? "dark" : "light";
#if SHELL_GTK_HAS_X11
    // Must follow the inner size, which it copies as the outer size before looking for a frame.
    read_x11_positions(w, facts);
#endif
    return facts;
}

std::vector<monitor_facts> gtk_backend::monitors_impl() {
    std::vector<monitor_facts> result;
    auto* display = gdk_display_get_default();
    if (!display) return result;
    GListModel* monitors = gdk_display_get_monitors(display);
    for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
        // The list model hands over a new reference, released below once the monitor is described.
        auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, i));
        result.push_back(describe(monitor));
        g_object_unref(monitor);
    }
    return result;
}

} // namespace shell::gtk
