#pragma once
// Where a download goes and under which name, and who may start one. Files go into the
// player's Downloads folder (the engine-specific side finds it: XDG's user-dirs on Linux,
// the Downloads known folder on Windows), under the name the site suggests made safe,
// and never over a file already there: a second download of "map.png" is "map (2).png".
// Only the window's own documents (the top document, and frames of the game site) start
// downloads; a frame of another site (an advertisement) cannot drop files on the player.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "shell/url.hpp"

namespace shell {

// The Downloads folder from the text of $XDG_CONFIG_HOME/user-dirs.dirs ("" when there is
// none) and the home folder: XDG_DOWNLOAD_DIR as "$HOME/..." or an absolute path. Where it
// is not set, not in one of those forms, or names the home folder itself (the file's way
// of turning a folder off), it is "<home>/Downloads".
std::string downloads_folder_from_user_dirs(std::string_view user_dirs, std::string_view home);

// A file name from the one a site suggests (its Content-Disposition, the link's download
// attribute or the address's last part), the same on every system: only the last part
// of a path; no control characters and none of < > : " | ? * (replaced by '_'); no
// leading or trailing dots and spaces (no hidden file, nothing Windows would cut off);
// no device name of Windows (CON, NUL, COM1...); invalid UTF-8 replaced; at most 200
// bytes with its extension kept. An empty result is "download".
std::string safe_download_name(std::string_view suggested);

// `name` or, when `taken(candidate)` says a file has it, "stem (2).ext", "stem (3).ext"
// and on, until one is free. "archive.tar.gz" counts as "archive (2).tar.gz". Nothing
// when "stem (9999).ext" is taken too: the download is refused rather than overwrite.
std::optional<std::string> unused_download_name(std::string_view name,
                                               const std::function<bool(std::string_view)>& taken);

// How a folder compares names: Linux's file systems tell "Map.png" from "map.png";
// Windows' do not, so there the two are one name.
enum class name_case { sensitive, ignored };

// The name as a folder that ignores case compares it: ASCII, Latin-1, Greek and Cyrillic
// letters in lower case (the letters a game's file names use); other text unchanged.
std::string folded_download_name(std::string_view name);

// The names that downloads still in flight hold in one folder. A name becomes taken when
// a download chooses it, before the engine writes the file, and stays taken until that
// download ends: two downloads of "map.png" at once (or of "Map.png" and "map.png" where
// case is ignored) never get one file.
class download_names_in_flight {
public:
    explicit download_names_in_flight(name_case compare) : compare_(compare) {}
    bool holds(std::string_view name) const;
    void hold(std::string_view name);
    void release(std::string_view name);

private:
    std::string key(std::string_view name) const;
    name_case compare_;
    std::set<std::string> names_;
};

// The engine may make its proposed name unique in its own folder before the client sees
// it, as browsers do ("map (1).png" when "map.png" is there). The site's name, then, is
// the one without the engine's copy number: "stem (N).ext" becomes "stem.ext" when
// `taken_in_engine_folder("stem.ext")`; any other name is the site's own.
std::string name_before_engine_copy_number(std::string_view proposed,
                                           const std::function<bool(std::string_view)>& taken_in_engine_folder);

// Who starts a download: the top document, or a frame with its document's origin
// (serialized; "" when the engine does not say, then the download's own address's origin
// stands in, as a frame's download of another site's file is no less another site's).
struct download_starter {
    bool top_document = true;
    std::string_view frame_origin;
    std::string_view address;  // the file's address
};

// True for the top document and for frames of the game site.
bool download_allowed(const download_starter& starter, const url& game_site);

// A file made by a script (a blob: address) carries its maker's origin; one of another
// site than the game's was made by another site's document, which is no document of the
// game's window but a frame's (or a page the player left the game for). True for those.
bool made_by_another_site(std::string_view address, const url& game_site);

// The script each frame runs in a world of the host's own (shell/pages/download_guard.js):
// in a frame of another site than its top document, links with a download attribute do
// nothing. Compiled into the shell by the build.
extern const std::string_view download_guard_script;

} // namespace shell
