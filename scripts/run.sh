#!/bin/sh
# Installs what is missing, builds, and makes a font report.
#   scripts/run.sh                 report of the bundled sample: out/sample-fontreport.pdf
#   scripts/run.sh FILE.pdf [...]  report of FILE.pdf (FILE-fontreport.pdf beside it);
#                                  further arguments are glyphalyzer options
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
if [ "$#" -eq 0 ]; then
    mkdir -p "$here/out"
    exec "$here/build/bin/glyphalyzer" -o "$here/out/sample-fontreport.pdf" \
        "$here/samples/sample.pdf"
fi
exec "$here/build/bin/glyphalyzer" "$@"
