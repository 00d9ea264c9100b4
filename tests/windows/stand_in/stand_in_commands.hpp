#pragma once
// The driver's scripted commands, sent as JSON text in WM_COPYDATA to the web view's
// window. Each runs on a later loop turn, as the page or the engine would act:
//   {"op": "message", "source": <Source or null>, "text": <string>}     a page call
//   {"op": "message", ..., "json": <JSON text>}                          not a string
//   {"op": "message", "frame": <name>, ...}                              from a frame
//   {"op": "frame", "name": <name>, "source": <Source>}                  a frame appears
//   {"op": "frame_gone", "name": <name>}
//   {"op": "process_failed", "kind": "browser" | "renderer"}
//   {"op": "offline", "on": <bool>}
//   {"op": "inspect_window"}                                             logs the host window's icons
//   {"op": "hang", "ms": <milliseconds>}                                 the loop stops answering
//   {"op": "browser_exit", "ms": <ms>, "event": <bool>, "first": <bool>} how a failed browser
//                                        process ends (stand_in_browser_process.hpp)
//   {"op": "slow_server", "ms": <milliseconds>}                          web servers answer late

#include <windows.h>

#include <string_view>

namespace stand_in {

class controller;

// TRUE when the command was understood and queued; FALSE (and nothing done) otherwise.
BOOL accept_command(controller& target, std::string_view text);

} // namespace stand_in
