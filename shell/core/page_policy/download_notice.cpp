#include "page_policy/download_notice.hpp"

#include "profile/support_log.hpp"

namespace shell {

namespace {
std::string_view reason_text(unsaved_reason why) {
    switch (why) {
    case unsaved_reason::no_folder: return "the Downloads folder is not available";
    case unsaved_reason::no_free_name: return "the Downloads folder has no free name for it";
    }
    return "";
}
} // namespace

download_notice saved_notice(std::string_view name, std::string_view folder) {
    return {"Saved " + std::string(name) + " in " + std::string(folder), true};
}

download_notice unfinished_notice(std::string_view name) {
    return {"The download of " + std::string(name) + " did not finish", false};
}

download_notice unsaved_notice(std::string_view name, unsaved_reason why) {
    return {std::string(name) + " cannot be saved: " + std::string(reason_text(why)), false};
}

std::string folder_display_name(std::string_view folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    const auto separator = folder.find_last_of("/\\");
    if (separator == std::string_view::npos || separator + 1 == folder.size()) return std::string(folder);
    return std::string(folder.substr(separator + 1));
}

std::string download_saving_line(std::string_view address, std::string_view name, std::string_view folder) {
    return "saving " + address_for_log(address) + " as " + std::string(name) + " in " + std::string(folder);
}

std::string download_saved_line(std::string_view address, std::string_view name, std::string_view folder) {
    return "saved " + address_for_log(address) + " as " + std::string(name) + " in " + std::string(folder);
}

std::string download_unfinished_line(std::string_view address, std::string_view name, std::string_view why) {
    return "unfinished " + address_for_log(address) + " as " + std::string(name) + ": " + std::string(why);
}

std::string download_unsaved_line(std::string_view address, unsaved_reason why, std::string_view detail) {
    std::string line = "unsaved " + address_for_log(address) + ": " + std::string(reason_text(why));
    if (!detail.empty()) line += " (" + std::string(detail) + ")";
    return line;
}

std::string download_refused_line(std::string_view address) {
    return "refused " + address_for_log(address) + ": a frame of another site";
}

} // namespace shell
