#pragma once
// What the player is told about a download, and what the support log says, the same on
// both engines: a bar at the foot of the window for ten seconds, "Saved map (2).png in
// Downloads" with an "Open folder" button; "The download of map.png did not finish"; or,
// when the file cannot be saved at all, why: "map.png cannot be saved: the Downloads
// folder is not available". The backends show the bar; the words are these.

#include <string>
#include <string_view>

namespace shell {

inline constexpr unsigned download_notice_seconds = 10;
inline constexpr std::string_view open_folder_label = "Open folder";

// Why a download the game's page may start cannot be saved.
enum class unsaved_reason {
    no_folder,     // the Downloads folder cannot be found or made (an offline share, a policy)
    no_free_name,  // "stem (9999).ext" is taken too
};

struct download_notice {
    std::string text;
    bool offers_folder = false;  // the "Open folder" button
};

// `folder` is the folder's own name as the player knows it ("Downloads", "Téléchargements").
download_notice saved_notice(std::string_view name, std::string_view folder);
download_notice unfinished_notice(std::string_view name);
download_notice unsaved_notice(std::string_view name, unsaved_reason why);

// The last part of a folder's path ("/home/ann/Téléchargements" -> "Téléchargements",
// "C:\Users\ann\Downloads\" -> "Downloads").
std::string folder_display_name(std::string_view folder);

// The support log's lines (event "download"); addresses as address_for_log gives them.
inline constexpr std::string_view download_log_event = "download";
std::string download_saving_line(std::string_view address, std::string_view name, std::string_view folder);
std::string download_saved_line(std::string_view address, std::string_view name, std::string_view folder);
std::string download_unfinished_line(std::string_view address, std::string_view name, std::string_view why);
std::string download_unsaved_line(std::string_view address, unsaved_reason why, std::string_view detail);
std::string download_refused_line(std::string_view address);

} // namespace shell
