#include "gtk_sound.hpp"

namespace shell::gtk {

WebKitWebsitePolicies* sound_from_the_start() {
    return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
}

} // namespace shell::gtk
