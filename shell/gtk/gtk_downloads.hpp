#pragma once
// Downloads on Linux: into the player's Downloads folder (XDG's user-dirs, else
// ~/Downloads), under the site's name made safe, never over a file already there. When
// one is saved, a bar at the foot of the window says under which name, with a button that
// opens the folder. Frames of other sites start none (download_policy).

#include "gtk_features.hpp"

// feature::save_downloads_in_the_downloads_folder (features.hpp): puts the web view in an
// overlay inside the window (for the saved-file bar) and takes its downloads; the network
// session's download signal is connected with the first window.
