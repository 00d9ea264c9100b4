#include "gtk_engine_features.hpp"

namespace shell::gtk {

bool set_engine_feature(WebKitSettings* settings, std::string_view identifier, bool on) {
    bool found = false;
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (identifier != webkit_feature_get_identifier(feature)) continue;
        webkit_settings_set_feature_enabled(settings, feature, on ? TRUE : FALSE);
        found = true;
    }
    webkit_feature_list_unref(features);
    return found;
}

} // namespace shell::gtk
