#!/bin/sh
# Measures a batch over a folder of PDFs (default: the shared corpus) made N files at once
# against the same files one at a time, both writing only the data (--no-report --json), and
# prints the ratio of the two. One at a time is measured twice: as a batch with --jobs 1, and
# as one run of the program per file, as a shell loop makes them.
#   bench/batch-bench.sh [FOLDER] [JOBS] [RUNS]
# Each way runs RUNS times (default 3); the fastest run counts, since other work on the
# machine only ever slows a run down. GLYPHALYZER names the program (default: the Release
# build of bench/run-bench.sh when there is one, else build/bin/glyphalyzer).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$here/../shared/corpus}
jobs=${2:-2}
runs=${3:-3}
if [ -z "${GLYPHALYZER:-}" ]; then
    GLYPHALYZER=$here/build/bin/glyphalyzer
    [ -x "$here/build-bench/bin/glyphalyzer" ] && GLYPHALYZER=$here/build-bench/bin/glyphalyzer
fi
[ -x "$GLYPHALYZER" ] || { echo "batch-bench: $GLYPHALYZER is not built" >&2; exit 1; }
out=$(mktemp -d "${TMPDIR:-/tmp}/glyphalyzer-batch-bench-XXXXXX")
trap 'rm -rf "$out"' EXIT

now() { date +%s.%N; }

# The fastest of RUNS runs of the command, in seconds.
fastest() {
    best=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        rm -rf "$out/data" && mkdir -p "$out/data"
        start=$(now)
        "$@" >/dev/null 2>&1 || true  # files that cannot be read fail alike in every way
        took=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
        best=$(awk -v t="$took" -v b="$best" 'BEGIN { print (b == "" || t < b) ? t : b }')
        i=$((i + 1))
    done
    echo "$best"
}

one_by_one() {
    find "$folder" -name '*.pdf' ! -name '*-fontreport.pdf' | sort | while read -r f; do
        "$GLYPHALYZER" -q --no-report --json "$out/data/$(basename "$f" .pdf).json" "$f" || true
    done
}

files=$(find "$folder" -name '*.pdf' ! -name '*-fontreport.pdf' | wc -l)
echo "batch-bench: $files PDF files of $folder, $runs runs each, fastest counts"
echo "  program: $GLYPHALYZER"
echo "  processors: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
single=$(fastest "$GLYPHALYZER" -q --jobs 1 --no-report --json "$out/data" "$folder")
loop=$(fastest one_by_one)
many=$(fastest "$GLYPHALYZER" -q --jobs "$jobs" --no-report --json "$out/data" "$folder")
printf '  one at a time, --jobs 1:        %6.2f s\n' "$single"
printf '  one at a time, a run per file:  %6.2f s\n' "$loop"
printf '  %d at once, --jobs %d:            %6.2f s\n' "$jobs" "$jobs" "$many"
printf '  ratio --jobs %d / --jobs 1:       %6.2f\n' "$jobs" "$(awk -v a="$many" -v b="$single" 'BEGIN { print a / b }')"
printf '  ratio --jobs %d / run per file:   %6.2f\n' "$jobs" "$(awk -v a="$many" -v b="$loop" 'BEGIN { print a / b }')"
