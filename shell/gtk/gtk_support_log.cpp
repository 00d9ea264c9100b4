#include "gtk_support_log.hpp"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"

namespace shell::gtk {

void start_support_log(const std::string& identifier, const std::string& client_version) {
    if (support_log_is_open()) return;
    const char* state_home = g_getenv("XDG_STATE_HOME");
    const auto folder = xdg_state_folder(state_home ? state_home : "", g_get_home_dir(), identifier);
    if (auto opened = open_support_log(folder); !opened) {
        g_printerr("No support log: %s\n", opened.error_value().message.c_str());
        return;
    }
    log_event(log_line::start(client_version, "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                                                  std::to_string(webkit_get_minor_version()) + "." +
                                                  std::to_string(webkit_get_micro_version()) + ", GTK " +
                                                  std::to_string(gtk_get_major_version()) + "." +
                                                  std::to_string(gtk_get_minor_version()) + "." +
                                                  std::to_string(gtk_get_micro_version())));
}

} // namespace shell::gtk
