#!/bin/bash
# One Wine session (wine_session.sh) kept running between commands, so that the test
# programs share one display and one prefix instead of each making its own (a fresh
# prefix alone takes about 15 s):
#
#   tests/windows/shared_wine_session.sh start DIR   # DIR/session.env then describes it
#   WINE_SESSION_DIR=DIR tests/windows/in_wine_session.sh COMMAND [ARGUMENTS...]
#   tests/windows/shared_wine_session.sh stop DIR    # stops what start started, by process id
#
# TIMEOUT (default 180) bounds the start. A session nobody stops ends by itself after
# LIFETIME seconds (default 3600).

set -u
what=${1:-}
dir=${2:-}
case "$what" in start | stop) ;; *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;; esac
[ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
budget=${TIMEOUT:-180}
. "$here/wine_session.sh"

stop() {
    [ -f "$dir/session.env" ] || return 0
    . "$dir/session.env"
    # The watchdog sees the description go and ends within a second.
    rm -f "$dir/session.env"
    wine_session_stop
}

if [ "$what" = stop ]; then
    stop
    exit 0
fi

# A session left by an interrupted run goes first.
stop
mkdir -p "$dir"
# Everything the session leaves running writes to files, never to this script's output,
# which the caller may be waiting on.
(
    trap wine_session_stop EXIT
    wine_session_start
    {
        printf 'export DISPLAY=%q WINEPREFIX=%q WINE=%q WINEDEBUG=%q WINEDLLOVERRIDES=%q\n' \
            "$DISPLAY" "$WINEPREFIX" "$WINE" "$WINEDEBUG" "$WINEDLLOVERRIDES"
        printf 'work=%q wine_session_xvfb=%q\n' "$work" "$wine_session_xvfb"
    } >"$dir/session.env.tmp"
    mv "$dir/session.env.tmp" "$dir/session.env"
    trap - EXIT
) >"$dir/start.log" 2>&1 </dev/null || { cat "$dir/start.log" >&2; exit 1; }

lifetime=${LIFETIME:-3600}
(
    for _ in $(seq "$lifetime"); do
        sleep 1
        [ -f "$dir/session.env" ] || exit 0
    done
    stop
) >/dev/null 2>&1 </dev/null &
echo "Wine session on $(. "$dir/session.env" && echo "$DISPLAY"), prefix made"
