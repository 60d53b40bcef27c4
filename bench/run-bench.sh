#!/bin/sh
# Builds a Release tree in build-bench, generates the benchmark documents (outside the repo
# sources, in build-bench/docs) and measures each against pdftotext.
#   bench/run-bench.sh [RUNS]
# The two large documents of the shared benchmark set need python3-reportlab and
# fonts-liberation2 besides the project's own packages (scripts/install-deps.sh bench installs
# them); they are skipped when their generator is not there.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" bench
build=$here/build-bench
runs=${1:-3}
BUILD_DIR=$build BUILD_TYPE=Release "$here/scripts/build.sh" -DGLYPHALYZER_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target make_bench_doc bench_report bench_extracts_as \
    bench_tokenize
mkdir -p "$build/docs"
[ -s "$build/docs/scan-1000p.pdf" ] || "$build/bench/make_bench_doc" "$build/docs/scan-1000p.pdf" 1000
shared=$here/../shared/bench-docs/make-bench-docs.sh
if [ -x "$shared" ] || [ -f "$shared" ]; then
    bash "$shared" "$build/docs" >/dev/null 2>&1 || echo "run-bench: shared benchmark documents not generated" >&2
fi
for doc in "$build"/docs/*.pdf; do
    /usr/bin/time -f "max RSS of the whole run: %M KiB" \
        "$build/bench/bench_report" "$build/lib/glyphalyzer/plug_ins" "$doc" "$runs"
    # The floor of the scan: every content stream decoded and cut into tokens, nothing run.
    "$build/bench/bench_tokenize" "$doc" "$runs"
    # The extracts-as service alone: every font's program read, every code asked.
    "$build/bench/bench_extracts_as" "$doc"
    echo
done
