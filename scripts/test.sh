#!/bin/sh
# Installs what is missing, builds with warnings as errors, and runs every test.
#   SANITIZE=1 scripts/test.sh   also builds and runs the tests under AddressSanitizer and
#                                UndefinedBehaviorSanitizer (in build-asan)
# When the shared corpus of real-world PDFs lies beside the project (../shared/corpus), the
# program built with both sanitizers then runs over each of its files (tools/sweep.sh), and
# any crash, sanitizer report, hang or unreadable report fails the run.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" test
"$here/scripts/check-tools.sh"

run_suite() {
    dir=$1
    shift
    BUILD_DIR=$dir "$here/scripts/build.sh" -DGLYPHALYZER_TESTS=ON "$@"
    (cd "$dir" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
}

run_suite "$here/build"
if [ "${SANITIZE:-0}" = "1" ]; then
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        BUILD_TYPE=Debug run_suite "$here/build-asan" -DGLYPHALYZER_SANITIZE=address,undefined
fi
corpus=$here/../shared/corpus
if [ -d "$corpus" ]; then
    "$here/tools/sweep.sh" -b "$here/build-asan" -t 180 "$corpus"
fi
