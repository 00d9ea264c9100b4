#include "gtk_side_buttons.hpp"

#include <cstdio>

#include "loop/callback_guard.hpp"

namespace shell::gtk {

namespace {
// A world of our own: the page cannot replace what the script calls. The events reach the
// page's listeners, which see the same DOM.
constexpr const char* world_name = "shell-side-buttons";

// GDK's numbers for the side buttons (X11 and Wayland alike).
constexpr guint back_button = 8;
constexpr guint forward_button = 9;

// (x, y, button, buttons held after the change, pressed, ctrl, shift, alt, meta)
constexpr const char* dispatch_script = R"((function (x, y, button, buttons, pressed, ctrl, shift, alt, meta) {
  var target = document.elementFromPoint(x, y) || document.documentElement;
  var init = { bubbles: true, cancelable: true, composed: true, view: window, detail: 1,
               clientX: x, clientY: y, screenX: x + window.screenX, screenY: y + window.screenY,
               button: button, buttons: buttons, ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: meta };
  var pointer = Object.assign({ pointerId: 1, pointerType: "mouse", isPrimary: true }, init);
  target.dispatchEvent(new PointerEvent(pressed ? "pointerdown" : "pointerup", pointer));
  target.dispatchEvent(new MouseEvent(pressed ? "mousedown" : "mouseup", init));
  if (!pressed) target.dispatchEvent(new MouseEvent("auxclick", init));
})(%s, %s, %d, %d, %s, %s, %s, %s, %s);)";

const char* js_bool(bool value) { return value ? "true" : "false"; }

class side_buttons {
public:
    side_buttons(GtkWindow* window, WebKitWebView* webview) : window_(window), webview_(webview) {}

    // True when the event was a side button's, which then goes no further.
    bool handle(GdkEvent* event) {
        const auto type = gdk_event_get_event_type(event);
        if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE) return false;
        const guint number = gdk_button_event_get_button(event);
        if (number != back_button && number != forward_button) return false;
        const bool pressed = type == GDK_BUTTON_PRESS;
        // The DOM's numbers: button 3 is back, 4 forward; in `buttons` they are bits 8 and 16.
        const int button = number == back_button ? 3 : 4;
        const int bit = number == back_button ? 8 : 16;
        held_ = pressed ? held_ | bit : held_ & ~bit;

        double x = 0, y = 0;
        if (!page_point(event, x, y)) return true;
        const auto state = gdk_event_get_modifier_state(event);
        // GTK sets the player's locale, whose decimal mark may be a comma; JavaScript's is a dot.
        char page_x[G_ASCII_DTOSTR_BUF_SIZE], page_y[G_ASCII_DTOSTR_BUF_SIZE];
        g_ascii_dtostr(page_x, sizeof page_x, x);
        g_ascii_dtostr(page_y, sizeof page_y, y);
        char script[2048];
        std::snprintf(script, sizeof script, dispatch_script, page_x, page_y, button, held_, js_bool(pressed),
                      js_bool(state & GDK_CONTROL_MASK), js_bool(state & GDK_SHIFT_MASK), js_bool(state & GDK_ALT_MASK),
                      js_bool(state & (GDK_META_MASK | GDK_SUPER_MASK)));
        webkit_web_view_evaluate_javascript(webview_, script, -1, world_name, nullptr, nullptr, nullptr, nullptr);
        return true;
    }

private:
    // The event's place in the page's CSS pixels.
    bool page_point(GdkEvent* event, double& x, double& y) const {
        double surface_x = 0, surface_y = 0, offset_x = 0, offset_y = 0;
        if (!gdk_event_get_position(event, &surface_x, &surface_y)) return false;
        gtk_native_get_surface_transform(GTK_NATIVE(window_), &offset_x, &offset_y);
        const graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(surface_x - offset_x),
                                                        static_cast<float>(surface_y - offset_y));
        graphene_point_t out;
        if (!gtk_widget_compute_point(GTK_WIDGET(window_), GTK_WIDGET(webview_), &in, &out)) return false;
        const double zoom = webkit_web_view_get_zoom_level(webview_);
        x = out.x / zoom;
        y = out.y / zoom;
        return true;
    }

    GtkWindow* window_;
    WebKitWebView* webview_;
    int held_ = 0;  // side buttons down, as DOM `buttons` bits
};

gboolean on_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    return guarded_answer(FALSE, [&] { return static_cast<side_buttons*>(data)->handle(event) ? TRUE : FALSE; });
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    GtkWindow* window = on.window;
    auto* webview = on.webview;
    // Ahead of the web view: the engine never sees these buttons.
    auto* controller = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    g_signal_connect_data(controller, "event", G_CALLBACK(on_event), new side_buttons(window, webview),
                          [](gpointer data, GClosure*) { delete static_cast<side_buttons*>(data); }, G_CONNECT_DEFAULT);
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
}
} // namespace

} // namespace shell::gtk

void shell::feature::give_side_buttons_to_the_page(const setup& on) { gtk::install(on); }
