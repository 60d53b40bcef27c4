#!/bin/sh
# Says which tool, coder, font or data file the tests need and this machine lacks, before
# anything is built, so that a missing package shows up as one line here instead of a
# failure deep inside a test. Exit status 1 when anything is missing.
set -u
missing=0
need() {  # need WHAT PACKAGE CHECK...
    what=$1 package=$2
    shift 2
    if ! "$@" >/dev/null 2>&1; then
        case $package in
            npm:*) echo "check-tools: missing $what (npm package ${package#npm:})" >&2 ;;
            *) echo "check-tools: missing $what (Debian package $package)" >&2 ;;
        esac
        missing=1
    fi
}
for tool in cmake:cmake c++:build-essential pkg-config:pkg-config qpdf:qpdf \
    pdftotext:poppler-utils pdftoppm:poppler-utils pdffonts:poppler-utils gs:ghostscript \
    Xvfb:xvfb xauth:xauth xwininfo:x11-utils xdotool:xdotool convert:imagemagick \
    groff:groff parallel:parallel clang++:clang cpack:cmake dpkg-shlibdeps:dpkg-dev \
    dpkg-deb:dpkg file:file mutool:mupdf-tools node:nodejs npm:npm; do
    need "the program ${tool%%:*}" "${tool#*:}" command -v "${tool%%:*}"
done
# The About dialog's test compares the dialog with text that ImageMagick draws through Pango.
need "ImageMagick's Pango coder" libmagickcore-6.q16-6-extra \
    sh -c 'convert -list format | grep -qi "^ *PANGO"'
need "the DejaVu Sans font" fonts-dejavu-core test -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
need "the URW base-35 fonts" fonts-urw-base35 test -d /usr/share/fonts/type1/urw-base35
need "poppler-data's predefined CMaps" poppler-data test -f /usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H
need "poppler-data's CID-to-Unicode tables" poppler-data \
    test -f /usr/share/poppler/cidToUnicode/Adobe-Japan1
# pdf.js comes from the npm registry, not from a Debian package.
need "pdf.js" npm:pdfjs-dist \
    test -f "$(dirname "$0")/../tests/extractors/node_modules/pdfjs-dist/legacy/build/pdf.js"
need "GoogleTest" libgtest-dev test -f /usr/include/gtest/gtest.h
need "FreeType's headers" libfreetype-dev test -f /usr/include/freetype2/ft2build.h
need "the JSON library" nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
# Debian's python modules are for Debian's python, whatever python3 comes first on the PATH.
need "python3's jsonschema" python3-jsonschema /usr/bin/python3 -c "import jsonschema"
need "python3's fontTools" python3-fonttools /usr/bin/python3 -c "import fontTools.agl"
need "clang's sanitizer and fuzzer runtime" libclang-rt-14-dev \
    sh -c 'ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
# Without them the sweep's leak reports cannot be matched against tools/lsan.supp.
need "llvm's symbolizer" llvm command -v llvm-symbolizer
need "the C library's debugging symbols" libc6-dbg \
    sh -c 'dpkg-query -W -f="\${Status}" libc6-dbg | grep -q "ok installed"'
if [ "$missing" -ne 0 ]; then
    echo "check-tools: install the packages above (scripts/install-deps.sh test does)" >&2
    exit 1
fi
