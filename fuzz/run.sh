#!/bin/bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for a while. See fuzz/README.
#
#   fuzz/run.sh [-t SECONDS] [-j PARALLEL] [-b BUILD_DIR] [TARGET...]
#
# TARGETs default to all: content cmap tounicode tokenizer fontprogram run. Each runs SECONDS
# (default 600) on seeds cut from the shared corpus (when ../shared/corpus exists) and the
# small seeds of fuzz/seeds (fontprogram: programs made from Debian's font packages by
# fuzz/seeds.py --fonts); PARALLEL targets run at once (default 1). What a target finds goes to
# BUILD_DIR/fuzz-work/TARGET/artifacts; its log to BUILD_DIR/fuzz-work/TARGET.log. Exit status
# 0 when no target found anything.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz
seconds=600
parallel=1
while getopts t:j:b: opt; do
    case $opt in
        t) seconds=$OPTARG ;;
        j) parallel=$OPTARG ;;
        b) build=$OPTARG ;;
        *) echo "usage: fuzz/run.sh [-t SECONDS] [-j PARALLEL] [-b BUILD_DIR] [TARGET...]" >&2
           exit 1 ;;
    esac
done
shift $((OPTIND - 1))
targets=${*:-content cmap tounicode tokenizer fontprogram run}

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGLYPHALYZER_FUZZ=ON -DGLYPHALYZER_TESTS=OFF >/dev/null
set --
for t in $targets; do set -- "$@" "fuzz_$t"; done
cmake --build "$build" -j"$(nproc)" --target "$@"

work=$build/fuzz-work
corpus=$here/../shared/corpus
mkdir -p "$work"
if [ -d "$corpus" ] && [ ! -d "$work/corpus-seeds" ]; then
    /usr/bin/python3 "$here/fuzz/seeds.py" "$work/corpus-seeds" "$corpus"/*.pdf
fi
if [ ! -d "$work/font-seeds" ]; then
    /usr/bin/python3 "$here/fuzz/seeds.py" --fonts "$work/font-seeds"
fi

run_one() {
    t=$1
    dir=$work/$t
    mkdir -p "$dir/found" "$dir/artifacts"
    seeds=""
    [ -d "$here/fuzz/seeds/$t" ] && seeds="$here/fuzz/seeds/$t"
    [ -d "$work/corpus-seeds/$t" ] && seeds="$seeds $work/corpus-seeds/$t"
    [ -d "$work/font-seeds/$t" ] && seeds="$seeds $work/font-seeds/$t"
    max_len=65536
    # Content, CMaps and whole documents are made of PDF's keywords and operators: spliced in
    # whole, they take the fuzzer to the interpreter's and the readers' branches far sooner.
    dict=-dict=$here/fuzz/dict/pdf.dict
    if [ "$t" = fontprogram ]; then dict=""; fi
    if [ "$t" = run ]; then
        # Whole documents: the shared corpus itself and the bundled sample, read in place.
        seeds=$here/samples
        [ -d "$corpus" ] && seeds="$seeds $corpus"
        max_len=307200
    fi
    # Leaks of the GUI toolkit's one-time start-up are not ours.
    LSAN_OPTIONS=suppressions=$here/tools/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=60 \
        -rss_limit_mb=2560 $dict -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
        "$dir/found" $seeds >"$dir.log" 2>&1 && status=0 || status=$?
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$t: clean: $(grep -m1 -E 'stat::number_of_executed_units' "$dir.log" | tr -s ' ')"
    else
        echo "fuzz_$t: FOUND a problem (exit $status), see $dir.log and $dir/artifacts"
    fi
    return "$status"
}

failed=0
running=0
for t in $targets; do
    ( run_one "$t" ) || failed=1 &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait
# Statuses of background jobs are lost in sh; look at the logs instead.
for t in $targets; do
    grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY:' \
        "$work/$t.log" && failed=1
done
exit "$failed"
