#pragma once
// Every feature a backend installs, declared once for both backends. Each backend defines
// the three records below in its own types (gtk_features.hpp, win32_features.hpp) and each
// call in the feature's file pair (gtk_X.cpp, win32_X.cpp), written as
// `void feature::X(const setup&)`: a definition that strays from the declaration here
// does not compile, and a declared call that a backend leaves out does not link. Each
// backend installs the lists below from one place each, in their order, through
// install_process_features (as its loop starts), install_engine_features and
// install_window_features (its window set-up).
//
// A row is (call, the engines that have it, why when only one does). A feature that only
// one engine needs says why in its row; the other backend neither defines nor calls it.
// No platform header here: both backends, and nothing else, include this file.

#include <type_traits>

namespace shell::feature {

// The process's own set-up, before the first window.
struct process_options;
// A new web view in its window, in the backend's own types: the window's label and native
// window, the web view, the backend (through the core's interface), the game site (the
// window's start address) and the client's data folder, plus what one engine's features
// need of the set-up.
struct setup;
// The switches the engine's objects are made with, before the web view: WebKitGTK's web
// view settings and policies, WebView2's environment options (a WebView2 environment's
// browser process holds them for every web view it makes).
struct engine_options;

enum class engines { both, gtk, win32 };

// Set up once, as the backend's loop starts and before anything else the engine makes:
// `void call(process_options&)`.
#define SHELL_PROCESS_FEATURES(X)                                                             \
    X(choose_how_to_draw, gtk,                                                                \
      "WebKitGTK on a machine without a GPU draws as the client chooses, which GTK and "      \
      "WebKit read from the environment as they start; WebView2 picks its own path")          \
    X(make_process_dpi_aware, win32,                                                          \
      "Windows scales the windows of a process that does not say it is DPI aware as "         \
      "bitmaps, blurred; GTK scales by itself")

// Switches given before the engine's objects exist: `void call(engine_options&)`.
#define SHELL_ENGINE_FEATURES(X)                                                            \
    /* Sound starts without a click. */                                                     \
    X(sound_from_the_start, both, "")                                                       \
    /* A hidden or minimized game's timers keep their pace. */                              \
    X(keep_timers_running_when_hidden, both, "")

// Installed on each new web view before its first navigation, in this order:
// `void call(const setup&)`. The window's own document scripts (the host API, the
// program's start-up script) are in place before the first of them.
#define SHELL_WINDOW_FEATURES(X)                                                              \
    /* The page's calls to the host and their answers. */                                     \
    X(carry_page_calls, both, "")                                                             \
    X(turn_browser_chrome_off, win32,                                                         \
      "WebView2 starts with a status bar, autofill lists, pinch zoom and swipe navigation; "  \
      "a WebKitGTK web view has none of them")                                                \
    X(apply_rendering, gtk,                                                                   \
      "WebKitGTK without a GPU draws as the client chooses, and hands a game that falls "     \
      "behind to compositing; WebView2 picks its own path")                                   \
    X(guard_drops, both, "")                                                                  \
    X(recover_from_process_failures, both, "")                                                \
    X(show_offline_page_on_failure, both, "")                                                 \
    X(send_new_windows_to_browser, both, "")                                                  \
    X(keep_navigations_on_the_game, both, "")                                                 \
    X(decide_policies, gtk,                                                                   \
      "WebKitGTK asks one decide-policy signal about navigations, new windows and "           \
      "responses, whose one handler asks their owners above in one order; WebView2 raises "   \
      "an event of its own for each")                                                         \
    X(handle_player_keys, both, "")                                                           \
    X(keep_zoom_across_reloads, win32,                                                        \
      "WebView2 takes back a zoom the player makes at the next navigation; a WebKitGTK "      \
      "web view keeps its zoom level")                                                        \
    X(give_side_buttons_to_the_page, gtk,                                                     \
      "WebKitGTK hands the mouse's side buttons to the page as the main button; WebView2 "    \
      "gives them as browsers do, and its navigation refuses the history step they ask")      \
    X(trim_context_menus, both, "")                                                           \
    X(hide_webview_while_minimized, win32,                                                    \
      "the WebView2 reference asks the host to hide a minimized window's web view; GTK "      \
      "stops drawing a window that is not shown by itself")                                   \
    X(keep_page_and_window_fullscreen_together, both, "")                                     \
    X(answer_permission_requests, both, "")                                                   \
    X(save_downloads_in_the_downloads_folder, both, "")

#define SHELL_DECLARE_PROCESS_FEATURE(call, engine_set, why) void call(process_options& options);
SHELL_PROCESS_FEATURES(SHELL_DECLARE_PROCESS_FEATURE)
#undef SHELL_DECLARE_PROCESS_FEATURE

#define SHELL_DECLARE_ENGINE_FEATURE(call, engine_set, why) void call(engine_options& options);
SHELL_ENGINE_FEATURES(SHELL_DECLARE_ENGINE_FEATURE)
#undef SHELL_DECLARE_ENGINE_FEATURE

#define SHELL_DECLARE_WINDOW_FEATURE(call, engine_set, why) void call(const setup& on);
SHELL_WINDOW_FEATURES(SHELL_DECLARE_WINDOW_FEATURE)
#undef SHELL_DECLARE_WINDOW_FEATURE

constexpr bool installs_on(engines row, engines engine) { return row == engines::both || row == engine; }

// A row for both engines has no reason; a row for one has one.
#define SHELL_CHECK_FEATURE_ROW(call, engine_set, why)                          \
    static_assert((engines::engine_set == engines::both) == (sizeof(why) == 1), \
                  #call ": a feature for one engine says why, one for both does not");
SHELL_PROCESS_FEATURES(SHELL_CHECK_FEATURE_ROW)
SHELL_ENGINE_FEATURES(SHELL_CHECK_FEATURE_ROW)
SHELL_WINDOW_FEATURES(SHELL_CHECK_FEATURE_ROW)
#undef SHELL_CHECK_FEATURE_ROW

// The record holds what every feature may be handed.
template <typename Record>
concept window_setup = requires(const Record& record) {
    record.label;
    record.window;
    record.webview;
    record.platform;
    record.game_site;
    record.data_folder;
};

// Sets up the process for `engine`, in the list's order.
template <engines engine, typename Options>
    requires std::is_same_v<Options, process_options>
void install_process_features(Options& options) {
#define SHELL_INSTALL_PROCESS_FEATURE(call, engine_set, why) \
    if constexpr (installs_on(engines::engine_set, engine)) call(options);
    SHELL_PROCESS_FEATURES(SHELL_INSTALL_PROCESS_FEATURE)
#undef SHELL_INSTALL_PROCESS_FEATURE
}

// Gives `options` every engine switch of `engine`, in the list's order.
template <engines engine, typename Options>
    requires std::is_same_v<Options, engine_options>
void install_engine_features(Options& options) {
#define SHELL_INSTALL_ENGINE_FEATURE(call, engine_set, why) \
    if constexpr (installs_on(engines::engine_set, engine)) call(options);
    SHELL_ENGINE_FEATURES(SHELL_INSTALL_ENGINE_FEATURE)
#undef SHELL_INSTALL_ENGINE_FEATURE
}

// Installs every window feature of `engine` on the new web view of `window`, in the list's order.
template <engines engine, typename Record>
    requires std::is_same_v<Record, setup>
void install_window_features(const Record& window) {
    static_assert(window_setup<Record>, "the set-up record holds the window, the web view, the backend, the "
                                        "game site and the data folder");
#define SHELL_INSTALL_WINDOW_FEATURE(call, engine_set, why) \
    if constexpr (installs_on(engines::engine_set, engine)) call(window);
    SHELL_WINDOW_FEATURES(SHELL_INSTALL_WINDOW_FEATURE)
#undef SHELL_INSTALL_WINDOW_FEATURE
}

} // namespace shell::feature
