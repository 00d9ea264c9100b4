#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/, replays the kept regression inputs, then fuzzes each target for a
# bounded time on a scratch copy of its seed corpus (the committed corpus never grows).
# Exits non-zero on any crash, sanitizer report, timeout or out-of-memory.
#
#   fuzz/run.sh [seconds-per-target]     (default 60)
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
case $seconds in
    '' | *[!0-9]*) echo "usage: fuzz/run.sh [seconds-per-target]" >&2; exit 2 ;;
esac

targets="fuzz_bridge_message fuzz_url fuzz_glob"
build=build-fuzz

# Debug keeps assertions on; -O1 keeps the fuzzers fast enough to find things.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DQUILLABRONT_FUZZ=ON -DQUILLABRONT_BUILD_TESTS=OFF
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
limits="-timeout=5 -rss_limit_mb=2048"

scratch=$build/fuzz-run
rm -rf "$scratch"
mkdir -p "$scratch"

failed=""
for target in $targets; do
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
            tail -n 40 "$scratch/$target-regressions.log" >&2
            failed="$failed $target(regressions)"
            continue
        fi
    fi

    echo "== $target: fuzzing for ${seconds}s"
    corpus=$scratch/corpus/$target
    mkdir -p "$corpus"
    cp "fuzz/corpus/$target/"* "$corpus/"
    # shellcheck disable=SC2086
    if ! "$binary" $limits $dict -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" >"$scratch/$target.log" 2>&1; then
        tail -n 60 "$scratch/$target.log" >&2
        echo "== $target failed; the input that did it is in $artifacts" >&2
        failed="$failed $target"
        continue
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$scratch/$target.log" || true
done

if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed" >&2
    exit 1
fi
echo "fuzzing passed: $targets"
