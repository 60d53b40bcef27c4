#!/bin/sh
# Configures and builds Glyphalyzer into BUILD_DIR (default: build).
#   BUILD_TARGET   the one target to build (default: everything the configuration has)
#   BUILD_TYPE     CMake build type (default RelWithDebInfo)
# Extra arguments go to CMake's configure step.
#
# The run and the test command share build/ and configure it with the same compile flags
# (warnings as errors, the same build type): only the tests switch on and off, which adds or
# drops targets but recompiles nothing, so one command does not undo the other's build.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DGLYPHALYZER_WERROR=ON "$@" >/dev/null
if [ -n "${BUILD_TARGET:-}" ]; then
    cmake --build "$build" -j"$(nproc)" --target "$BUILD_TARGET"
else
    cmake --build "$build" -j"$(nproc)"
fi
