#include "gtk_player_keys.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <deque>

#include "gtk_crash_recovery.hpp"
#include "gtk_engine_features.hpp"
#include "gtk_page_fullscreen.hpp"
#include "loop/callback_guard.hpp"
#include "page_policy/player_keys.hpp"
#include "page_policy/zoom_steps.hpp"

namespace shell::gtk {

namespace {
constexpr auto modifier_mask =
    static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK);

// GDK's key in the words of the key table; '=' and '_' are the keys '+' and '-' lie on.
player_key key_of(guint keyval) {
    switch (keyval) {
        case GDK_KEY_F5: return player_key::f5;
        case GDK_KEY_r:
        case GDK_KEY_R: return player_key::r;
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add: return player_key::plus;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract: return player_key::minus;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
        case GDK_KEY_KP_Insert: return player_key::zero;
        case GDK_KEY_Escape: return player_key::escape;
        default: return player_key::other;
    }
}

held_modifiers held_of(GdkModifierType state) {
    return {.ctrl = (state & GDK_CONTROL_MASK) != 0,
            .shift = (state & GDK_SHIFT_MASK) != 0,
            .alt = (state & GDK_ALT_MASK) != 0,
            .super = (state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0};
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

// The web view hands a key the page did not take back to the window, where it passes this
// controller a second time, as the same event. It hands it back once the web process has
// answered, so on a busy machine the next presses (Ctrl, then R) may come first: the
// presses seen lately are kept, not only the last one.
constexpr const char* seen_keys_key = "shell-seen-keys";
constexpr std::size_t seen_keys_kept = 16;

struct seen_keys {
    std::deque<GdkEvent*> events;
    ~seen_keys() {
        for (auto* event : events) gdk_event_unref(event);
    }
};

bool seen_before(GtkEventControllerKey* keys) {
    auto* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(keys));
    if (!event) return false;
    auto* seen = static_cast<seen_keys*>(g_object_get_data(G_OBJECT(keys), seen_keys_key));
    if (!seen) {
        seen = new seen_keys;
        g_object_set_data_full(G_OBJECT(keys), seen_keys_key, seen,
                               [](gpointer data) { delete static_cast<seen_keys*>(data); });
    }
    if (std::find(seen->events.begin(), seen->events.end(), event) != seen->events.end()) return true;
    seen->events.push_back(gdk_event_ref(event));
    if (seen->events.size() > seen_keys_kept) {
        gdk_event_unref(seen->events.front());
        seen->events.pop_front();
    }
    return false;
}

// FALSE but for F7: the page receives the key as well, as it does in a browser.
gboolean on_key_pressed(GtkEventControllerKey* keys, guint keyval, guint, GdkModifierType state, gpointer webview) {
    if (seen_before(keys)) return FALSE;
    if (keyval == GDK_KEY_F7) {
        run_guarded([&] { hand_caret_key_to_page(WEBKIT_WEB_VIEW(webview), "keydown", state); });
        return TRUE;
    }
    run_guarded([&] {
        auto* view = WEBKIT_WEB_VIEW(webview);
        // WebKit's own Escape leaves the page's fullscreen too, but not with compositing off
        // (gtk_page_fullscreen.hpp); the key goes on to the page in any case.
        const auto key = key_of(keyval);
        switch (decide_key({.key = key, .held = held_of(state),
                            .page_fullscreen = key == player_key::escape && page_is_fullscreen(view)})) {
            case key_action::reload: reload_for_the_player(view, reload_kind::plain); break;
            case key_action::reload_without_cache: reload_for_the_player(view, reload_kind::without_cache); break;
            case key_action::zoom_in: zoom(view, +1); break;
            case key_action::zoom_out: zoom(view, -1); break;
            case key_action::zoom_reset: zoom(view, 0); break;
            case key_action::leave_page_fullscreen: ask_page_to_leave(view); break;
            case key_action::page: break;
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

void keep_browser_keys_off(WebKitWebView* webview) {
    auto* settings = webkit_web_view_get_settings(webview);
    // The inspector's keys open the developer tools only with these extras on.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_caret_browsing(settings, FALSE);
    // Backspace goes back in history where the engine's default is on.
    set_engine_feature(settings, "BackspaceKeyNavigation", false);
    g_signal_connect(webview, "print", G_CALLBACK(on_print), nullptr);
}

namespace {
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
