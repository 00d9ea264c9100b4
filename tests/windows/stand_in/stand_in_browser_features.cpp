#include "stand_in_browser_features.hpp"

#include <windows.h>

#include <set>
#include <sstream>

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
// Chromium's features that the stand-in models, on unless disabled.
const std::set<std::string> built_in = {"IntensiveWakeUpThrottling"};

std::set<std::string>& enabled() {
    static std::set<std::string> features = built_in;
    return features;
}

std::set<std::string>& given_switches() {
    static std::set<std::string> names;
    return names;
}

std::string variable(const char* name) {
    char value[4096];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

void add_list(std::set<std::string>& to, const std::string& list) {
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        if (!item.empty()) to.insert(item);
}
} // namespace

void take_browser_arguments(const std::string& from_options) {
    std::set<std::string> enable;
    std::set<std::string> disable;
    std::set<std::string> given;
    const bool ignored = variable("QUILLABRONT_STANDIN_BROWSER_ARGUMENTS_IGNORED") == "1";
    if (!ignored) {
        std::istringstream words(from_options + " " + variable("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"));
        for (std::string word; words >> word;) {
            if (word.starts_with("--enable-features=")) add_list(enable, word.substr(18));
            if (word.starts_with("--disable-features=")) add_list(disable, word.substr(19));
            if (word.starts_with("--")) given.insert(word.substr(2, word.find('=') - 2));
        }
    }
    std::set<std::string> result = built_in;
    result.insert(enable.begin(), enable.end());
    for (const auto& name : disable) result.erase(name);
    enabled() = result;
    given_switches() = given;
    log("browser features", {{"enabled", std::vector<std::string>(result.begin(), result.end())},
                             {"switches", std::vector<std::string>(given.begin(), given.end())},
                             {"disabled", std::vector<std::string>(disable.begin(), disable.end())},
                             {"arguments_ignored", ignored}});
}

bool browser_feature_enabled(const std::string& name) { return enabled().contains(name); }

bool browser_switch_given(const std::string& name) { return given_switches().contains(name); }

} // namespace stand_in
