#!/bin/sh
# Installs the Debian 12 packages Glyphalyzer needs, when missing.
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that, and everything the tests, the sweep and the fuzz
#                                  build use (the default)
#   scripts/install-deps.sh bench  that, and what the shared benchmark documents are made with
# Runs as root (or through sudo when available); does nothing when everything is there.
# Recommended packages are not installed, so every package a test relies on is named here:
# a machine that got one as a recommendation earlier would otherwise hide its absence.
set -eu

# Building and running: compiler, qpdf, wxWidgets, FreeType, JSON, the predefined
# CMaps and CID-to-Unicode tables (poppler-data), and the fonts the report and the dialog draw
# with.
RUN_PACKAGES="
build-essential cmake pkg-config ccache
libqpdf-dev qpdf zlib1g-dev
libwxgtk3.2-dev
libfreetype-dev nlohmann-json3-dev
poppler-data
fonts-urw-base35 fonts-dejavu-core fontconfig
"

# Tests: GoogleTest; poppler's tools and Ghostscript read the reports back; the real dialog
# runs under Xvfb and is compared with text that ImageMagick draws through Pango (its Pango
# coder is in the -extra package); groff makes the manuals; clang and its runtime build the
# fuzz targets; jsonschema and GNU parallel check the JSON output and the spread over workers;
# dpkg-dev's dpkg-shlibdeps gives the Debian package (cpack -G DEB) its dependencies, and
# cpack finds the files to give them to with file(1).
# The sanitizer sweep's leak suppressions name the dynamic loader's _dl_init, which only
# libc6-dbg's symbols and llvm's symbolizer let the leak report name.
# The real text extractors the program's predictions are checked against: pdftotext
# (poppler-utils), MuPDF's mutool, and pdf.js, which runs on nodejs and comes from the npm
# registry at the version tests/extractors/package-lock.json pins (installed below).
TEST_PACKAGES="
googletest libgtest-dev
poppler-utils ghostscript mupdf-tools nodejs npm
xvfb xauth x11-utils xdotool
imagemagick libmagickcore-6.q16-6-extra
groff python3 python3-fonttools python3-jsonschema parallel dpkg-dev file
clang libclang-rt-14-dev llvm libc6-dbg
"

# Benchmarks: the generator of the two large shared benchmark documents draws with reportlab
# and the Liberation fonts.
BENCH_PACKAGES="
python3-reportlab fonts-liberation2
"

case "${1:-test}" in
    run) PACKAGES=$RUN_PACKAGES ;;
    test) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES" ;;
    bench) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES $BENCH_PACKAGES" ;;
    *) echo "usage: scripts/install-deps.sh [run|test|bench]" >&2; exit 1 ;;
esac

# pdf.js, at the pinned version, where the tests look for it. Its optional dependencies build
# a native canvas module that text extraction does not use: left out, and no install scripts
# run.
install_pdfjs() {
    dir=$(cd "$(dirname "$0")/.." && pwd)/tests/extractors
    pinned=$(sed -n 's/.*"pdfjs-dist": "\(.*\)".*/\1/p' "$dir/package.json")
    installed=$(sed -n 's/^ *"version": "\(.*\)".*/\1/p' \
        "$dir/node_modules/pdfjs-dist/package.json" 2>/dev/null | head -1)
    [ "$installed" = "$pinned" ] && return 0
    echo "install-deps: installing pdfjs-dist $pinned from the npm registry"
    log=$(mktemp)
    if (cd "$dir" && npm ci --omit=optional --ignore-scripts --no-audit --no-fund \
        --loglevel=error) 2>"$log"; then
        rm -f "$log"
        return 0
    fi
    # Behind a proxy that presents a certificate of its own, unknown to a fresh system, npm
    # cannot verify the registry. npm ci checks every package it downloads against the sha512
    # sum the committed lock file holds, so the download is still the one pinned: retry
    # without the certificate check, and say so.
    if ! grep -qi "certificate\|CERT_" "$log"; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    echo "install-deps: the npm registry's certificate cannot be verified here; the download" \
        "is checked against the sha512 sums of tests/extractors/package-lock.json instead" >&2
    (cd "$dir" && npm ci --omit=optional --ignore-scripts --no-audit --no-fund \
        --loglevel=error --strict-ssl=false)
}

missing=""
for p in $PACKAGES; do
    # A nodejs of another origin (NodeSource's) brings npm with it; Debian's npm would not go
    # with it.
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then
        continue
    fi
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            SUDO="sudo"
        else
            echo "install-deps: these packages are missing and I am not root:$missing" >&2
            exit 1
        fi
    fi
    echo "install-deps: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

if [ "${1:-test}" != run ]; then
    install_pdfjs
fi
