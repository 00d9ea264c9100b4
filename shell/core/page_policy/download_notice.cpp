#include "page_policy/download_notice.hpp"

namespace shell {

namespace {
std::string_view reason_text(download_refusal why) {
    switch (why) {
    case download_refusal::folder_unusable: return "the Downloads folder is not available";
    case download_refusal::no_free_name: return "the Downloads folder has no free name for it";
    case download_refusal::another_sites_frame: return "another site's frame started it";
    }
    return "";
}
} // namespace

download_notice saved_notice(std::string_view name, std::string_view folder) {
    return {"Saved " + std::string(name) + " in " + std::string(folder), true};
}

download_notice unfinished_notice(std::string_view name, download_stop why) {
    return {"The download of " + std::string(name) + " did not finish: " + std::string(download_stop_text(why)), false};
}

download_notice unsaved_notice(std::string_view name, download_refusal why) {
    return {std::string(name) + " cannot be saved: " + std::string(reason_text(why)), false};
}

std::string folder_display_name(std::string_view folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    const auto separator = folder.find_last_of("/\\");
    if (separator == std::string_view::npos || separator + 1 == folder.size()) return std::string(folder);
    return std::string(folder.substr(separator + 1));
}

} // namespace shell
