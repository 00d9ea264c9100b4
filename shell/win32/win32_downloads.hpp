#pragma once
// Downloads on WebView2 (ICoreWebView2_4::DownloadStarting): into the player's Downloads
// known folder, under the name the site suggests made safe, never over a file already
// there, also by another download still in flight whatever the case of its name
// (download_policy), with the engine's download flyout hidden (Handled). A bar at the foot
// of the window then says where the file went, that it did not finish, or why it cannot
// be saved (download_notice, the same words as on Linux).
//
// Frames of other sites start none. The engine does not say which document started a
// download; what the client can tell: a file a frame navigated to (FrameNavigationStarting
// named its address just before) is judged as that frame's, by the file's own origin; a
// file made by another site's script (a blob: address of its origin) is refused; and the
// shared download guard, a document script in every frame, keeps links with a download
// attribute inside other sites' frames from starting one.

#include <windows.h>

#include <WebView2.h>

#include <string>

#include "shell/url.hpp"
#include "win32_features.hpp"

// feature::save_downloads_in_the_downloads_folder (features.hpp).
