# Phases of a long script, each timed (sourced by scripts/test):
#
#   phase NAME COMMAND [ARGUMENTS...]   runs the command, says how long it took and keeps the
#                                       figure; a failing command ends the script with its status
#   phase_note NAME SECONDS             keeps a figure measured elsewhere (a phase run beside another)
#   phase_summary                       prints every figure kept so far and the total
#
# The summary is printed on the way out too, whether the script passed or failed.

phase_script_start=$(date +%s)
phase_figures=""

phase_clock() {
    printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

phase_note() {
    phase_figures="$phase_figures$(printf '  %-40s %8s' "$1" "$(phase_clock "$2")")
"
}

phase() {
    phase_name=$1
    shift
    echo "== $phase_name"
    phase_start=$(date +%s)
    phase_status=0
    "$@" || phase_status=$?
    phase_seconds=$(($(date +%s) - phase_start))
    if [ "$phase_status" -ne 0 ]; then
        phase_note "$phase_name (failed)" "$phase_seconds"
        echo "== $phase_name failed (status $phase_status) after $(phase_clock "$phase_seconds")" >&2
        exit "$phase_status"
    fi
    phase_note "$phase_name" "$phase_seconds"
    echo "== $phase_name: $(phase_clock "$phase_seconds")"
}

phase_summary() {
    echo "== Phase times"
    printf '%s' "$phase_figures"
    printf '  %-40s %8s\n' "total" "$(phase_clock $(($(date +%s) - phase_script_start)))"
}

trap 'phase_summary' EXIT
