#!/bin/bash
# Runs a command inside one Wine session (tests/windows/wine_session.sh): a private
# display and a fresh prefix, with DISPLAY, WINEPREFIX and WINE set for it. The command's
# exit status is the script's; everything the session started is stopped afterwards.
#
# Usage: tests/windows/in_wine_session.sh COMMAND [ARGUMENTS...]
# TIMEOUT (default 600) bounds the whole run, the prefix's set-up included.
# With WINE_SESSION_DIR naming a session that shared_wine_session.sh started, the command
# runs in that one instead, which stays for the next command.

set -u
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
budget=${TIMEOUT:-600}
if [ -n "${WINE_SESSION_DIR:-}" ]; then
    [ -f "$WINE_SESSION_DIR/session.env" ] || { echo "no Wine session in $WINE_SESSION_DIR" >&2; exit 1; }
    . "$WINE_SESSION_DIR/session.env"
    # The prefix's background processes, which the command may start and which outlive
    # it, inherit its output: a file, not this script's (a caller waits for that to close).
    output=$(mktemp)
    timeout "$budget" "$@" >"$output" 2>&1 </dev/null
    status=$?
    cat "$output"
    rm -f "$output"
    exit "$status"
fi
. "$(dirname "$0")/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start
timeout "$(left)" "$@"
