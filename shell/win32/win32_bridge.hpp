#pragma once
// The bridge's transport on WebView2: a page's calls reach the core as web messages, from
// the top-level document and from every frame, and each answer goes back to the document
// that sent its call while that document is still there.

#include "win32_features.hpp"

// feature::carry_page_calls (features.hpp): carries the page calls of the web view, a window's
// first or one built after a failure, along the core's route until the web view is closed. The
// window's own link notes, which come the same way, go to the window's navigation.
