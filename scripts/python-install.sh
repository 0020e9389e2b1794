#!/usr/bin/env bash
# Installs the Python package zarnex (python/) into a virtual environment,
# with the Debian packages it needs (scripts/setup.sh python). The package
# carries the library inside its extension module: nothing else is
# installed, and no LD_LIBRARY_PATH is needed.
#
#   scripts/python-install.sh [VENV]     (default: .venv in the repository)
#
# The environment is made with Debian's interpreter (/usr/bin/python3: a
# python3 found first on PATH may be another one, which cannot see Debian's
# python3-* packages) and sees its packages (pybind11, setuptools, and Dask
# for examples/dask). An existing environment is reused; the package in it
# is replaced. ZARNEX_BUILD_DIR (see python/setup.py) builds the module in
# an existing build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
venv=${1:-$root/.venv}
"$root/scripts/setup.sh" python
if [ ! -x "$venv/bin/python" ]; then
  /usr/bin/python3 -m venv --system-site-packages "$venv"
fi
echo "building and installing the package (the first build compiles the library: a few minutes) ..."
"$venv/bin/pip" install --quiet --no-build-isolation --no-deps "$root/python"
echo "zarnex $("$venv/bin/python" -c 'import zarnex; print(zarnex.__version__)') installed in $venv"
