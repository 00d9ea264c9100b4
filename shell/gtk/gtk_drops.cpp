#include "gtk_drops.hpp"

#include <string>

#include "page_policy/drop_guard.hpp"

namespace shell::gtk {

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* scripts = webkit_web_view_get_user_content_manager(on.webview);
    const std::string source(drop_guard_script);
    // An isolated world: the page can neither see nor remove the listeners, and its own
    // globals are untouched.
    auto* script = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "shell-drops",
                                                    nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);
}
} // namespace

} // namespace shell::gtk

void shell::feature::guard_drops(const setup& on) { gtk::install(on); }
