#!/bin/sh
# Runs glyphalyzer over every PDF of a folder and reports each problem on one line:
#   CRASH      the program died from a signal (or exited with a code it never uses)
#   SANITIZER  AddressSanitizer or UndefinedBehaviorSanitizer reported something
#   HANG       the run took longer than the per-file timeout
#   BADREPORT  a report was written but `qpdf --check` rejects it
# then a summary line. Exit status 0 when there was no problem.
#
#   tools/sweep.sh [-b BUILD_DIR] [-t SECONDS] FOLDER
#
# BUILD_DIR defaults to build-asan; when it holds no glyphalyzer yet, it is configured with
# AddressSanitizer and UndefinedBehaviorSanitizer and built first. Input files are only read;
# reports go to a temporary folder that is removed at the end.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-asan
timeout_s=120
while getopts b:t: opt; do
    case $opt in
        b) build=$OPTARG ;;
        t) timeout_s=$OPTARG ;;
        *) echo "usage: tools/sweep.sh [-b BUILD_DIR] [-t SECONDS] FOLDER" >&2; exit 1 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { echo "usage: tools/sweep.sh [-b BUILD_DIR] [-t SECONDS] FOLDER" >&2; exit 1; }
folder=$1
[ -d "$folder" ] || { echo "sweep: $folder: not a folder" >&2; exit 1; }

if [ ! -x "$build/bin/glyphalyzer" ]; then
    BUILD_DIR=$build BUILD_TYPE=Debug "$here/scripts/build.sh" \
        -DGLYPHALYZER_SANITIZE=address,undefined -DGLYPHALYZER_TESTS=OFF
fi
program=$build/bin/glyphalyzer

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
files=0
problems=0
for pdf in "$folder"/*.pdf; do
    [ -e "$pdf" ] || continue
    files=$((files + 1))
    name=$(basename "$pdf" .pdf)
    report=$out/$name-fontreport.pdf
    log=$out/$name.log
    status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0 \
    LSAN_OPTIONS=suppressions=$here/tools/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1 \
        timeout -s KILL "$timeout_s" "$program" -q -o "$report" "$pdf" >"$log" 2>&1 || status=$?
    if grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log"; then
        echo "SANITIZER $pdf: $(grep -m1 -E 'ERROR: |runtime error:' "$log")"
        problems=$((problems + 1))
    elif [ "$status" -eq 137 ]; then
        echo "HANG      $pdf: no result after ${timeout_s}s"
        problems=$((problems + 1))
    elif [ "$status" -gt 4 ]; then
        echo "CRASH     $pdf: exit status $status: $(tail -n 1 "$log")"
        problems=$((problems + 1))
    elif [ -f "$report" ] && ! qpdf --check "$report" >/dev/null 2>&1; then
        echo "BADREPORT $pdf: qpdf --check rejects the report"
        problems=$((problems + 1))
    fi
done
echo "sweep: $files files, $problems problems"
[ "$problems" -eq 0 ]
