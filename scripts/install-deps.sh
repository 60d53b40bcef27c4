#!/bin/sh
# Installs the Debian 12 packages Glyphalyzer needs to build, run and test, when missing.
# Runs as root (or through sudo when available); does nothing when everything is there.
set -eu

PACKAGES="
build-essential cmake pkg-config ccache
libqpdf-dev qpdf zlib1g-dev
libwxgtk3.2-dev
poppler-data poppler-utils
fonts-urw-base35 fonts-dejavu-core
googletest libgtest-dev
xvfb xauth x11-utils xdotool imagemagick
groff ghostscript python3-fonttools
clang libclang-rt-14-dev
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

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
