#!/usr/bin/env bash
# Installs the Python package into a fresh virtual environment under a build
# folder (configured with -DZARNEX_BUILD_PYTHON=ON and built: the module is
# linked there from the library objects it holds) and runs its tests there:
# the pytest suite, the Dask example on a local cluster, against the tool
# and the document generator of the same build. scripts/test.sh runs it.
#
#   scripts/python-test.sh BUILD_DIR [pytest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
venv=$build/python-venv
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
ZARNEX_BUILD_DIR=$build "$venv/bin/pip" install --quiet --no-build-isolation --no-deps \
  "$root/python"
# The installed package, from a folder away from the sources.
cd /
"$venv/bin/python" -c "import zarnex; print(zarnex.decode(zarnex.encode(open('$root/examples/invoice.xml').read()), to='json'))" > /dev/null
ZARNEX_TOOL=$build/zarnex ZARNEX_SERVE=$build/zarnex-serve \
  ZARNEX_GENERATE=$build/bench/zarnex_generate \
  "$venv/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests" "$@"
