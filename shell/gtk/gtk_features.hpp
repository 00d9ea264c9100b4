#pragma once
// The records of features.hpp in WebKitGTK's types.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "features.hpp"
#include "loop/backend.hpp"
#include "profile/profile_folder.hpp"
#include "rendering_choice.hpp"
#include "shell/url.hpp"

namespace shell::feature {

struct process_options {
    // How the process draws, from what the machine offers.
    gtk::rendering_choice rendering;
};

struct engine_options {
    // The new web view's settings; the view takes its own reference.
    WebKitSettings* settings = nullptr;
    // Its website policies, which WebKit takes only as the view is made.
    WebKitAutoplayPolicy autoplay = WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND;
};

struct setup {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* webview = nullptr;
    backend& platform;
    url game_site;
    native_path data_folder;
    // The bridge's way into the core for this web view (backend::page_calls_of).
    page_call_route page_calls;
    // How the process draws, chosen before GTK started.
    const gtk::rendering_choice& rendering;
};

} // namespace shell::feature
