#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/, replays the kept regression inputs, then fuzzes each target for a
# bounded time on a scratch copy of its seed corpus (the committed corpus never grows).
# Exits non-zero on any crash, sanitizer report, timeout or out-of-memory.
#
#   fuzz/run.sh [--build-only | --run-only] [--parallel N] [seconds-per-target]   (default 60)
#
# --build-only builds the targets and stops; --run-only runs targets built before.
# --parallel N fuzzes N targets at once (default 1), each for the whole time given: give it
# no more than the cores free for it, so that every target still has a core to itself.
set -eu
cd "$(dirname "$0")/.."

usage() {
    echo "usage: fuzz/run.sh [--build-only | --run-only] [--parallel N] [seconds-per-target]" >&2
    exit 2
}
steps=all
parallel=1
seconds=60
while [ $# -gt 0 ]; do
    case $1 in
        --build-only) steps=build ;;
        --run-only) steps=run ;;
        --parallel)
            [ $# -ge 2 ] || usage
            parallel=$2
            shift
            ;;
        *) seconds=$1 ;;
    esac
    shift
done
for number in "$seconds" "$parallel"; do
    case $number in
        '' | *[!0-9]* | 0) usage ;;
    esac
done

targets="fuzz_bridge_message fuzz_url fuzz_glob"
build=build-fuzz

if [ "$steps" != run ]; then
    # Debug keeps assertions on; -O1 keeps the fuzzers fast enough to find things.
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DQUILLABRONT_FUZZ=ON -DQUILLABRONT_BUILD_TESTS=OFF
    # shellcheck disable=SC2086
    cmake --build "$build" --target $targets
fi
[ "$steps" != build ] || exit 0

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
limits="-timeout=5 -rss_limit_mb=2048"

scratch=$build/fuzz-run
rm -rf "$scratch"
mkdir -p "$scratch"

# One target: its regression inputs, then fuzzing. Its output stays in $scratch; what it
# says is printed by the caller. "$scratch/$target.passed" marks a target that passed;
# without it (a failure, or a step that stopped the subshell) the target failed.
fuzz_target() {
    target=$1
    binary=$build/fuzz/$target
    artifacts=$scratch/artifacts/$target/
    mkdir -p "$artifacts"
    dict=""
    [ -f "fuzz/$target.dict" ] && dict="-dict=fuzz/$target.dict"

    # Inputs that once crashed or hung, run as plain inputs first.
    regressions=$(find "fuzz/regressions/$target" -type f 2>/dev/null | sort)
    if [ -n "$regressions" ]; then
        echo "== $target: $(echo "$regressions" | wc -l) regression inputs"
        # shellcheck disable=SC2086
        if ! "$binary" $limits -artifact_prefix="$artifacts" $regressions >"$scratch/$target-regressions.log" 2>&1; then
            tail -n 40 "$scratch/$target-regressions.log"
            echo "$target(regressions)" >"$scratch/$target.failed"
            return
        fi
    fi

    echo "== $target: fuzzing for ${seconds}s"
    corpus=$scratch/corpus/$target
    mkdir -p "$corpus"
    cp "fuzz/corpus/$target/"* "$corpus/"
    # shellcheck disable=SC2086
    if ! "$binary" $limits $dict -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" >"$scratch/$target.log" 2>&1; then
        tail -n 60 "$scratch/$target.log"
        echo "== $target failed; the input that did it is in $artifacts"
        echo "$target" >"$scratch/$target.failed"
        return
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$scratch/$target.log" || true
    : >"$scratch/$target.passed"
}

# The targets in rounds of $parallel; each round's output follows when the round is done.
failed=""
round=""
run_round() {
    for target in $round; do
        fuzz_target "$target" >"$scratch/$target.out" 2>&1 &
    done
    wait
    for target in $round; do
        if [ -f "$scratch/$target.passed" ]; then
            cat "$scratch/$target.out"
        else
            cat "$scratch/$target.out" >&2
            if [ -f "$scratch/$target.failed" ]; then
                failed="$failed $(cat "$scratch/$target.failed")"
            else
                failed="$failed $target(stopped)"
            fi
        fi
    done
    round=""
}
in_round=0
for target in $targets; do
    round="$round $target"
    in_round=$((in_round + 1))
    if [ "$in_round" -eq "$parallel" ]; then
        run_round
        in_round=0
    fi
done
[ -z "$round" ] || run_round

if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed" >&2
    exit 1
fi
echo "fuzzing passed: $targets"
