#pragma once
// The bridge's transport on WebKitGTK: a page's calls reach the core from a script world
// of the shell's own, and each answer goes back to the call that asked.

#include "gtk_features.hpp"

// feature::carry_page_calls (features.hpp): carries the web view's page calls and its new
// documents along the core's route (setup::page_calls), for as long as the web view lives.
