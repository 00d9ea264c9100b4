#!/bin/bash
# Runs a command inside one Wine session (tests/windows/wine_session.sh): a private
# display and a fresh prefix, with DISPLAY, WINEPREFIX and WINE set for it. The command's
# exit status is the script's; everything the session started is stopped afterwards.
#
# Usage: tests/windows/in_wine_session.sh COMMAND [ARGUMENTS...]
# TIMEOUT (default 600) bounds the whole run, the prefix's set-up included.

set -u
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
budget=${TIMEOUT:-600}
. "$(dirname "$0")/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start
timeout "$(left)" "$@"
