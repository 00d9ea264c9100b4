#pragma once
// What the driver asks of the stand-in through its environment, and, for `offline`,
// later through a scripted command.
//   QUILLABRONT_STANDIN_FAIL       comma-separated: environment, controller, navigate
//   QUILLABRONT_STANDIN_OFFLINE    1: navigations find no server until told otherwise
//   QUILLABRONT_STANDIN_SLOW_EXIT  milliseconds the process lingers after its last window
//   QUILLABRONT_STANDIN_BROWSER_EXIT_MS  milliseconds a failed browser process takes to
//                                  let go of the data folder (default 1500)
//   QUILLABRONT_STANDIN_SLOW_SERVER  milliseconds a web server takes to answer a navigation
//   QUILLABRONT_STANDIN_SLOW_START milliseconds before a new environment is ready: a browser
//                                  process that starts cold (the reference gives no bound)
//   QUILLABRONT_STANDIN_NO_FRAME7  1: a runtime older than ICoreWebView2Frame7
//   QUILLABRONT_STANDIN_NO_ACCELERATOR_ARGS2  1: a runtime older than
//                                  ICoreWebView2AcceleratorKeyPressedEventArgs2
//   QUILLABRONT_STANDIN_RUNTIME    a version ("1.0.1150"): only the interfaces a runtime of
//                                  that version has (stand_in_runtime_level.hpp)

namespace stand_in {

struct switches {
    bool fail_environment = false;
    unsigned environment_failures_to_come = 0;  // the next ones fail (a scripted command)
    bool fail_controller = false;
    bool fail_navigate = false;
    bool offline = false;
    unsigned slow_exit_ms = 0;
    unsigned browser_exit_ms = 1500;
    bool browser_exit_event = true;  // false: the folder is let go with no BrowserProcessExited
    bool browser_exit_first = false;  // BrowserProcessExited comes before ProcessFailed
    unsigned slow_server_ms = 0;
    unsigned slow_start_ms = 0;
    bool no_frame7 = false;
    bool no_accelerator_args2 = false;
};

switches& current_switches();

} // namespace stand_in
