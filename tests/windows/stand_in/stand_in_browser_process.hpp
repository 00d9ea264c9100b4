#pragma once
// The browser process behind the environments and its hold on the user data folder.
// ICoreWebView2Environment5::add_BrowserProcessExited: raised when the browser's
// processes have ended, "after all resources have been released (including the user data
// folder)"; in a crash it and ProcessFailed come in no fixed order. Until then a new
// environment on the folder cannot start its own browser process.

namespace stand_in {

// The browser process died: its web views are gone at once (ProcessFailed), the folder
// stays held for the switches' browser_exit_ms, then BrowserProcessExited is raised on
// every environment (unless browser_exit_event is off). With browser_exit_first the
// processes are gone at once and the event comes before ProcessFailed (the order the
// reference does not fix).
void browser_process_failed();
// Whether a browser process that is ending still holds the data folder.
bool data_folder_held();

} // namespace stand_in
