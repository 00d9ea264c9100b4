#pragma once
// What the player is told about a download, the same on both engines: a bar at the foot
// of the window for ten seconds, "Saved map (2).png in Downloads" with an "Open folder"
// button; "The download of map.png did not finish: the network failed"; or, when the file
// cannot be saved at all, why: "map.png cannot be saved: the Downloads folder is not
// available". The backends show the bar; the words are these (the support log's lines
// are log_line's, profile/support_log_events).

#include <string>
#include <string_view>

#include "profile/support_log_events.hpp"

namespace shell {

inline constexpr unsigned download_notice_seconds = 10;
inline constexpr std::string_view open_folder_label = "Open folder";

struct download_notice {
    std::string text;
    bool offers_folder = false;  // the "Open folder" button
};

// `folder` is the folder's own name as the player knows it ("Downloads", "Téléchargements").
download_notice saved_notice(std::string_view name, std::string_view folder);
download_notice unfinished_notice(std::string_view name, download_stop why);
// Why it cannot be saved: the folder (an offline share, a policy), no free name (up to
// "stem (9999).ext"), or another site's frame started it.
download_notice unsaved_notice(std::string_view name, download_refusal why);

// The last part of a folder's path ("/home/ann/Téléchargements" -> "Téléchargements",
// "C:\Users\ann\Downloads\" -> "Downloads").
std::string folder_display_name(std::string_view folder);

} // namespace shell
