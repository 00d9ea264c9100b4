#include "gtk_player_keys.hpp"

#include <cstdio>

#include "gtk_crash_recovery.hpp"
#include "gtk_engine_features.hpp"
#include "loop/callback_guard.hpp"

namespace shell::gtk {

namespace {
enum class key_action { none, reload, zoom_in, zoom_out, zoom_reset };

constexpr auto modifier_mask =
    static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK);

key_action action_for(guint keyval, GdkModifierType state) {
    const auto held = static_cast<GdkModifierType>(state & modifier_mask);
    // Shift may be part of the key itself ('+' is Shift+'=' on many layouts) and makes
    // Ctrl+Shift+R the hard reload browsers know; Alt or Super make another key.
    const bool ctrl = (held & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
    const bool plain = (held & ~GDK_SHIFT_MASK) == 0;
    switch (keyval) {
        case GDK_KEY_F5: return plain || ctrl ? key_action::reload : key_action::none;
        case GDK_KEY_r:
        case GDK_KEY_R: return ctrl ? key_action::reload : key_action::none;
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add: return ctrl ? key_action::zoom_in : key_action::none;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract: return ctrl ? key_action::zoom_out : key_action::none;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
        case GDK_KEY_KP_Insert: return ctrl ? key_action::zoom_reset : key_action::none;
        default: return key_action::none;
    }
}

void zoom(WebKitWebView* webview, int direction) {
    const double current = webkit_web_view_get_zoom_level(webview);
    webkit_web_view_set_zoom_level(webview, direction == 0 ? 1.0 : next_zoom_level(current, direction));
}

// WebKitGTK answers F7 itself with a dialog offering caret browsing, over the game and
// before the page sees the key. The key is kept from the engine and handed to the page
// as the browser would have, from a world of our own; made by the client, the events have
// `isTrusted` false.
constexpr const char* caret_key_world = "shell-keys";
constexpr const char* caret_key_script = R"((function (type, ctrl, shift, alt, meta) {
  var target = document.activeElement || document.body || document.documentElement;
  target.dispatchEvent(new KeyboardEvent(type, { key: "F7", code: "F7", keyCode: 118, which: 118, bubbles: true,
    cancelable: true, composed: true, view: window, ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: meta }));
})("%s", %s, %s, %s, %s);)";

const char* js_bool(bool value) { return value ? "true" : "false"; }

void hand_caret_key_to_page(WebKitWebView* webview, const char* type, GdkModifierType state) {
    char script[1024];
    std::snprintf(script, sizeof script, caret_key_script, type, js_bool(state & GDK_CONTROL_MASK),
                  js_bool(state & GDK_SHIFT_MASK), js_bool(state & GDK_ALT_MASK),
                  js_bool(state & (GDK_META_MASK | GDK_SUPER_MASK)));
    webkit_web_view_evaluate_javascript(webview, script, -1, caret_key_world, nullptr, nullptr, nullptr, nullptr);
}

// FALSE but for F7: the page receives the key as well, as it does in a browser.
gboolean on_key_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer webview) {
    if (keyval == GDK_KEY_F7) {
        run_guarded([&] { hand_caret_key_to_page(WEBKIT_WEB_VIEW(webview), "keydown", state); });
        return TRUE;
    }
    run_guarded([&] {
        auto* view = WEBKIT_WEB_VIEW(webview);
        switch (action_for(keyval, state)) {
            case key_action::reload: reload_for_the_player(view); break;
            case key_action::zoom_in: zoom(view, +1); break;
            case key_action::zoom_out: zoom(view, -1); break;
            case key_action::zoom_reset: zoom(view, 0); break;
            case key_action::none: break;
        }
    });
    return FALSE;
}

gboolean on_key_released(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer webview) {
    if (keyval != GDK_KEY_F7) return FALSE;
    run_guarded([&] { hand_caret_key_to_page(WEBKIT_WEB_VIEW(webview), "keyup", state); });
    return TRUE;
}

// Ctrl with the wheel zooms and the page does not scroll; without Ctrl the wheel is the page's.
gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer webview) {
    return guarded_answer(FALSE, [&]() -> gboolean {
        const auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
        if ((state & modifier_mask) != GDK_CONTROL_MASK || dy == 0) return FALSE;
        zoom(WEBKIT_WEB_VIEW(webview), dy < 0 ? +1 : -1);
        return TRUE;
    });
}

// GTK's own debugger opens on Ctrl+Shift+I and Ctrl+Shift+D (after a dialog asking first)
// wherever its settings leave the key on, as they do on a machine without a desktop's
// settings. The key binding's signal is stopped before GTK's own handler runs.
gboolean on_enable_debugging(GtkWindow* window, gboolean, gpointer) {
    g_signal_stop_emission_by_name(window, "enable-debugging");
    return TRUE;
}

// window.print() would put a modal print dialog over the game.
gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }
} // namespace

double next_zoom_level(double current, int direction) {
    // Levels within a hair of `current` count as it, so a level set from the table moves on.
    constexpr double near = 0.001;
    if (direction > 0) {
        for (double level : zoom_levels)
            if (level > current + near) return level;
    } else {
        for (auto it = std::rbegin(zoom_levels); it != std::rend(zoom_levels); ++it)
            if (*it < current - near) return *it;
    }
    return current;
}

namespace {
// Settings of a new web view that keep the engine's own browser keys and dialogs off.
void keep_browser_keys_off(WebKitWebView* webview) {
    auto* settings = webkit_web_view_get_settings(webview);
    // The inspector's keys open the developer tools only with these extras on.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_caret_browsing(settings, FALSE);
    // Backspace goes back in history where the engine's default is on.
    set_engine_feature(settings, "BackspaceKeyNavigation", false);
    g_signal_connect(webview, "print", G_CALLBACK(on_print), nullptr);
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    GtkWindow* window = on.window;
    auto* webview = on.webview;
    keep_browser_keys_off(webview);
    g_signal_connect(window, "enable-debugging", G_CALLBACK(on_enable_debugging), nullptr);
    // The web view is the window's child and goes with it, so it outlives these controllers.
    auto* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key_pressed), webview);
    g_signal_connect(keys, "key-released", G_CALLBACK(on_key_released), webview);
    gtk_widget_add_controller(GTK_WIDGET(window), keys);

    auto* wheel = gtk_event_controller_scroll_new(
        static_cast<GtkEventControllerScrollFlags>(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
    gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
    g_signal_connect(wheel, "scroll", G_CALLBACK(on_scroll), webview);
    gtk_widget_add_controller(GTK_WIDGET(window), wheel);
}
} // namespace

} // namespace shell::gtk

void shell::feature::handle_player_keys(const setup& on) { gtk::install(on); }
