#!/usr/bin/env bash
# Builds zarnex with its tests and runs the whole suite: unit tests and the
# command-line tests that run the built binary, then the Python package
# installed into a fresh virtual environment with its tests
# (scripts/python-test.sh), and the Node.js package with its tests
# (scripts/node-test.sh), and the Debian packages and the container image
# made, installed into a fresh Debian root and used there
# (scripts/package-test.sh). Then the hardening stages
# (scripts/hardening.sh): the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzz target and the command
# line under valgrind. `scripts/test.sh --quick` stops after the first suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/node-test.sh --deps
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNEX_BUILD_BENCH=ON \
  -DZARNEX_WERROR=ON -DZARNEX_BUILD_PYTHON=ON -DZARNEX_BUILD_NODE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
scripts/python-test.sh build-test
scripts/node-test.sh build-test
scripts/package-test.sh build-deb
if [ "${1:-}" != "--quick" ]; then
  scripts/hardening.sh
fi
echo "scripts/test.sh: passed in $SECONDS s"
