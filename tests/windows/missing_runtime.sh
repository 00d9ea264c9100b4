#!/bin/bash
# Runs the Windows executable under Wine, where no WebView2 Runtime is installed,
# and checks the missing-runtime path end to end: the task dialog titled "Error"
# appears, and after it is dismissed the process ends with exit status 101 and
# exactly one line on the standard error stream.
#
# Usage: tests/windows/missing_runtime.sh path/to/quillabront.exe
#
# Needs Debian's wine64 (and wine), xvfb and xdotool. WebView2Loader.dll must lie
# beside the executable, as the build puts it. Everything it starts (Xvfb, the
# Wine prefix's server and processes) is stopped again; the prefix lives in a
# temporary folder that is removed. The whole run is bounded by TIMEOUT seconds
# (default 90); a fresh Wine prefix alone takes about 15 to 30 of them.

set -u

exe=${1:?usage: $0 path/to/quillabront.exe}
budget=${TIMEOUT:-90}
expected_line='Failed to setup app: error encountered during setup hook: the WebView2 Runtime is not installed for this user'
expected_status=101

. "$(dirname "$0")/wine_session.sh"

[ -f "$exe" ] || fail "$exe does not exist"
[ -f "$(dirname "$exe")/WebView2Loader.dll" ] || fail "WebView2Loader.dll is not beside $exe"

app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    wine_session_stop
}
trap cleanup EXIT
wine_session_start

timeout "$(left)" "$WINE" "$exe" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!

# The dialog appears a few seconds after start; Return presses its OK button.
dialog=
while [ -z "$dialog" ]; do
    kill -0 "$app_pid" 2>/dev/null || break
    in_time || fail "no window titled \"Error\" appeared in time"
    dialog=$(xdotool search --name '^Error$' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] || sleep 0.5
done
[ -n "$dialog" ] || fail "the program ended before showing the error dialog; stderr: $(cat "$work/stderr")"

while kill -0 "$app_pid" 2>/dev/null; do
    in_time || fail "the program did not end after the dialog was dismissed"
    # No window manager here: give the dialog the keyboard focus directly.
    xdotool windowfocus --sync "$dialog" >/dev/null 2>&1
    xdotool key Return >/dev/null 2>&1
    sleep 1
done
wait "$app_pid"
status=$?
app_pid=

[ "$status" -ne 124 ] || fail "the program was stopped by the time limit"
[ "$status" -eq "$expected_status" ] || fail "exit status $status, expected $expected_status"

# Wine may still add lines of its own even with WINEDEBUG=-all: its loader's
# "wine: ..." notices and debug channels prefixed with a hex thread id
# ("0024:err:..."). Only those are dropped; everything else is the program's.
# The program's line ends with CR LF, as text written on Windows does.
mapfile -t lines < <(tr -d '\r' <"$work/stderr" | grep -Ev '^(wine: |[0-9a-f]{4}:(err|fixme|warn|trace):)')
if [ "${#lines[@]}" -ne 1 ] || [ "${lines[0]}" != "$expected_line" ]; then
    echo "stderr was:" >&2
    cat -A "$work/stderr" >&2
    fail "expected exactly one line on stderr: $expected_line"
fi
[ ! -s "$work/stdout" ] || fail "unexpected output on stdout: $(cat "$work/stdout")"

echo "PASS: error dialog shown, exit status $status, stderr: ${lines[0]}"
