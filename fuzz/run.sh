#!/bin/bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for a while. See fuzz/README.
#
#   fuzz/run.sh [-t SECONDS] [-j PARALLEL] [-b BUILD_DIR] [-r] [-k] [TARGET...]
#
# TARGETs default to all: content cmap tounicode tokenizer fontprogram run. Each runs SECONDS
# (default 600) on seeds cut from the shared corpus (when ../shared/corpus exists), the small
# seeds of fuzz/seeds and the kept corpus of fuzz/corpus (fontprogram: programs made from
# Debian's font packages by fuzz/seeds.py --fonts); PARALLEL targets run at once (default 1).
# What a target finds goes to BUILD_DIR/fuzz-work/TARGET/artifacts; its log to
# BUILD_DIR/fuzz-work/TARGET.log. Exit status 0 when no target found anything.
#
#   -r  seed only from the repository (fuzz/seeds, fuzz/corpus, samples/): what such a run
#       finds descends from nothing but our own files, so it may be kept
#   -k  after a clean run, merge what the target found into fuzz/corpus/TARGET, keeping only
#       inputs that add coverage (libFuzzer's -merge=1); use it with -r, since the shared
#       corpus and what is cut from it stay outside the repository
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz
seconds=600
parallel=1
repo_only=0
keep=0
while getopts t:j:b:rk opt; do
    case $opt in
        t) seconds=$OPTARG ;;
        j) parallel=$OPTARG ;;
        b) build=$OPTARG ;;
        r) repo_only=1 ;;
        k) keep=1 ;;
        *) echo "usage: fuzz/run.sh [-t SECONDS] [-j PARALLEL] [-b BUILD_DIR] [-r] [-k] [TARGET...]" >&2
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
if [ "$repo_only" -eq 1 ]; then
    corpus=/nonexistent
fi
if [ -d "$corpus" ] && [ ! -d "$work/corpus-seeds" ]; then
    /usr/bin/python3 "$here/fuzz/seeds.py" "$work/corpus-seeds" "$corpus"/*.pdf
fi
if [ "$repo_only" -eq 0 ] && [ ! -d "$work/font-seeds" ]; then
    /usr/bin/python3 "$here/fuzz/seeds.py" --fonts "$work/font-seeds"
fi

run_one() {
    t=$1
    dir=$work/$t
    mkdir -p "$dir/found" "$dir/artifacts"
    seeds=""
    [ -d "$here/fuzz/seeds/$t" ] && seeds="$here/fuzz/seeds/$t"
    [ -d "$here/fuzz/corpus/$t" ] && seeds="$seeds $here/fuzz/corpus/$t"
    if [ "$repo_only" -eq 0 ]; then
        [ -d "$work/corpus-seeds/$t" ] && seeds="$seeds $work/corpus-seeds/$t"
        [ -d "$work/font-seeds/$t" ] && seeds="$seeds $work/font-seeds/$t"
    fi
    max_len=65536
    timeout=60
    # Content, CMaps and whole documents are made of PDF's keywords and operators: spliced in
    # whole, they take the fuzzer to the interpreter's and the readers' branches far sooner.
    dict=-dict=$here/fuzz/dict/pdf.dict
    if [ "$t" = fontprogram ]; then dict=""; fi
    if [ "$t" = run ]; then
        # Whole documents: generated hostile ones, the bundled sample and the shared corpus
        # itself, read in place.
        seeds="$seeds $here/samples"
        [ -d "$corpus" ] && seeds="$seeds $corpus"
        max_len=307200
        # A whole report of a thousand fonts under the sanitizers takes a minute or more; the
        # program's own bound of a minute per document is held by tools/hostile-sweep.py on a
        # normal build.
        timeout=300
    fi
    # Leaks of the GUI toolkit's one-time start-up are not ours.
    export LSAN_OPTIONS=suppressions=$here/tools/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
        -rss_limit_mb=2560 $dict -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
        "$dir/found" $seeds >"$dir.log" 2>&1 && status=0 || status=$?
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$t: clean: $(grep -m1 -E 'stat::number_of_executed_units' "$dir.log" | tr -s ' ')"
        if [ "$keep" -eq 1 ]; then
            mkdir -p "$here/fuzz/corpus/$t"
            "$build/fuzz/fuzz_$t" -merge=1 -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2560 \
                "$here/fuzz/corpus/$t" "$dir/found" >"$dir.merge.log" 2>&1
            # Whole documents: only the small ones are kept, so that the repository stays
            # small; the others stay in the work folder for the next local run.
            if [ "$t" = run ]; then
                find "$here/fuzz/corpus/run" -type f -size +7k -exec mv {} "$dir/found/" \;
            fi
            echo "fuzz_$t: fuzz/corpus/$t now holds $(ls "$here/fuzz/corpus/$t" | wc -l) inputs"
        fi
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
