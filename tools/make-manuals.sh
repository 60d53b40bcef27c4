#!/bin/sh
# Regenerates the user manuals from their groff sources:
#   resources/manuals/Orvane-Glyphalyzer-E.ms  ->  resources/manuals/Orvane-Glyphalyzer-E.pdf
#   resources/manuals/Orvane-Glyphalyzer-D.ms  ->  resources/manuals/Orvane-Glyphalyzer-D.pdf
# The PDFs are committed and copied next to the plug-in by the build; never edit them by hand.
# Needs groff (gropdf), qpdf and poppler-utils (Debian packages of the same names).
#
# The sources are UTF-8; groff's -k runs preconv, so the German umlauts reach the PDF as
# characters of the standard fonts. Chapters and sections carry PDF bookmarks (.pdfbookmark
# of groff's pdf.tmac). The documents' dates are the date of the manuals' edition below (or
# SOURCE_DATE_EPOCH), so that the same source always gives the same PDF.
set -eu
edition=2026-12-18
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$here/resources/manuals
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for lang in E D; do
    src=$dir/Orvane-Glyphalyzer-$lang.ms
    out=$dir/Orvane-Glyphalyzer-$lang.pdf
    epoch=${SOURCE_DATE_EPOCH:-$(date -u -d "$edition" +%s)}
    macros=-ms
    [ "$lang" = D ] && macros="-mde -ms"
    # gropdf warns about every non-ASCII bookmark title it passes through ("can't translate
    # character code ... in transparent throughput") although it writes them correctly; the
    # bookmark check below proves the titles. Every other message stops the script.
    # shellcheck disable=SC2086
    SOURCE_DATE_EPOCH=$epoch groff -k $macros -Tpdf -P-pa4 -ww "$src" >"$tmp/out.pdf" \
        2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
    if grep -v "can't translate character code .* in transparent throughput" "$tmp/err" \
        >"$tmp/other"; then
        cat "$tmp/other" >&2
        echo "make-manuals: groff reported problems in $src" >&2
        exit 1
    fi
    # Object streams and a fixed document ID keep the file small and reproducible.
    qpdf --deterministic-id --object-streams=generate "$tmp/out.pdf" "$tmp/final.pdf"

    # The result must be searchable text with one bookmark per chapter.
    chapters=$(grep -c '^\.CHAPTER ' "$src")
    outlines=$(qpdf --json --json-key=outlines "$tmp/final.pdf" |
        grep -c '^      "title"' || true)
    if [ "$outlines" -ne "$chapters" ]; then
        echo "make-manuals: $src: $chapters chapters but $outlines top-level bookmarks" >&2
        exit 1
    fi
    first=$(sed -n 's/^\.CHAPTER "\(.*\)"$/\1/p' "$src" | head -n 1)
    if ! pdftotext "$tmp/final.pdf" - | grep -qF "$first"; then
        echo "make-manuals: the text of $out does not contain \"$first\"" >&2
        exit 1
    fi
    mv "$tmp/final.pdf" "$out"
    echo "wrote $out ($(qpdf --show-npages "$out") pages, $chapters chapters)"
done
