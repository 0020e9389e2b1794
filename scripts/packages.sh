#!/usr/bin/env bash
# Makes the Debian packages of zarnex (cmake/packaging.cmake lists them):
# configures a release build for them in BUILD_DIR (default build-deb),
# builds it and writes the .deb files there.
#
#   scripts/packages.sh [BUILD_DIR]
#
# The packages are for the Debian release this machine runs, and
# python3-zarnex for its python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}
"$root/scripts/setup.sh" python >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_RPATH=ON -DZARNEX_BUILD_TESTS=OFF -DZARNEX_BUILD_PYTHON=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls -1 "$build"/*.deb
