#!/bin/sh
# Installs what is missing, builds the program, and makes a font report.
#   scripts/run.sh                 report of the bundled sample: out/sample-fontreport.pdf
#   scripts/run.sh FILE.pdf [...]  report of FILE.pdf (FILE-fontreport.pdf beside it);
#                                  further arguments are glyphalyzer options
# Only what the report needs is built (the program, the host library, the plug-in and its
# resources); scripts/test.sh builds the tests in the same tree.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" run
BUILD_TARGET=glyphalyzer "$here/scripts/build.sh" -DGLYPHALYZER_TESTS=OFF
if [ "$#" -eq 0 ]; then
    mkdir -p "$here/out"
    exec "$here/build/bin/glyphalyzer" -o "$here/out/sample-fontreport.pdf" \
        "$here/samples/sample.pdf"
fi
exec "$here/build/bin/glyphalyzer" "$@"
