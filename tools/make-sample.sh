#!/bin/sh
# Regenerates samples/sample.pdf from samples/sample.ms: page 1 with subset, embedded CFF fonts
# (groff, then Ghostscript), page 2 with the same text in non-embedded standard fonts.
# Needs groff, ghostscript and qpdf (Debian packages of the same names).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
groff -ms -Tpdf -P-pa4 -P-e "$here/samples/sample.ms" > "$tmp/embedded.pdf"
groff -ms -Tpdf -P-pa4 "$here/samples/sample.ms" > "$tmp/standard.pdf"
ps2pdf -dDeterministic "$tmp/embedded.pdf" "$tmp/subset.pdf" 2>/dev/null ||
    ps2pdf "$tmp/embedded.pdf" "$tmp/subset.pdf"
qpdf --deterministic-id --empty --pages "$tmp/subset.pdf" "$tmp/standard.pdf" -- \
    "$here/samples/sample.pdf"
echo "wrote $here/samples/sample.pdf"
