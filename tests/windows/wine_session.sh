# Shared by the Windows checks that run under Wine (sourced, not run): a display of
# their own (Xvfb) and a fresh Wine prefix in a temporary folder, made once per run.
#
#   . tests/windows/wine_session.sh
#   budget=90                  # seconds for the whole run, before wine_session_start
#   wine_session_start         # sets DISPLAY, WINEPREFIX, WINE (the 64-bit loader) and $work
#   ... "$WINE" program.exe ...
#   wine_session_stop          # stops Xvfb and the prefix's processes, removes $work
#
# Needs Debian's wine64 (and wine), xvfb and xdotool.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wine_session_deadline=$((SECONDS + ${budget:-90}))
in_time() { [ "$SECONDS" -lt "$wine_session_deadline" ]; }
# Seconds left for a timeout(1) limit; never 0, which would mean no limit at all.
left() {
    local n=$((wine_session_deadline - SECONDS))
    [ "$n" -gt 0 ] && echo "$n" || echo 1
}

work=
wine_session_xvfb=

wine_session_start() {
    for tool in Xvfb xdotool wineserver; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
    # The 64-bit loader itself; Debian's wine wrapper would look for wine32 first.
    WINE=/usr/lib/wine/wine64
    [ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine) || fail "wine is not installed"
    export WINE
    wine_session_deadline=$((SECONDS + ${budget:-90}))
    work=$(mktemp -d)

    # Xvfb picks a free display number and writes it to the given descriptor.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    wine_session_xvfb=$!
    while [ ! -s "$work/display" ]; do
        kill -0 "$wine_session_xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        in_time || fail "Xvfb did not report its display in time"
        sleep 0.2
    done
    export DISPLAY=":$(head -n 1 "$work/display")"

    export WINEPREFIX="$work/prefix"
    export WINEDEBUG=-all
    # No Mono or Gecko installer prompts while the prefix is made.
    export WINEDLLOVERRIDES="mscoree,mshtml="

    # Make the prefix first (about 15 s), so its set-up noise stays out of the programs' output.
    timeout "$(left)" "$WINE" wineboot --init >"$work/wineboot.log" 2>&1 ||
        fail "the Wine prefix could not be made in time: $(tail -n 5 "$work/wineboot.log")"
    timeout "$(left)" wineserver -w
    # One server for the whole run, so each program start does not pay for a new one.
    wineserver -p
}

wine_session_stop() {
    [ -n "$work" ] || return 0
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null
    if [ -n "$wine_session_xvfb" ]; then
        kill "$wine_session_xvfb" 2>/dev/null
        wait "$wine_session_xvfb" 2>/dev/null
    fi
    rm -rf "$work"
    work=
}
