#!/usr/bin/env bash
# Tests the Node.js package (node/) against a build folder configured with
# -DZARNEX_BUILD_NODE=ON: installs the package's npm dependencies (npm ci,
# from node/package-lock.json), builds the addon, the tool and the document
# generator there, and runs `node --test` on node/test: the calls against
# the tool's codes, the thread pool, the types with tsc --strict, and the
# packed tarball installed into an empty folder under the build folder.
# scripts/test.sh runs it (after configuring, since the configuration reads
# the Node-API headers from node/node_modules: scripts/node-test.sh --deps
# installs only those).
#
#   scripts/node-test.sh --deps
#   scripts/node-test.sh BUILD_DIR [node --test arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --deps ]; then
  # The addon is built by CMake here, not by the package's install script.
  (cd "$root/node" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  exit 0
fi
build=$(cd "$1" && pwd)
shift
cmake --build "$build" --target zarnex_node zarnex_node_pdf zarnex zarnex_generate -j"$(nproc)"
cd "$root/node"
# Under the Node.js on PATH, and under Debian's Node.js 18 when that one is
# another and scripts/setup.sh has unpacked 18 beside it (ZARNEX_NODE18 names
# another such node binary). npm (packing, installing) runs on the first.
run_tests() {
  ZARNEX_NODE_ADDON=$build/node/zarnex.node ZARNEX_TOOL=$build/zarnex \
    ZARNEX_GENERATE=$build/bench/zarnex_generate ZARNEX_PACK_TEST=$1 \
    "${@:2}"
}
run_tests "$build/node-pack" node --test "$@" test/*.test.mjs
node18=${ZARNEX_NODE18:-/opt/zarnex-node18/usr/bin/node}
if node --version | grep -q '^v18\.'; then
  :
elif [ -x "$node18" ]; then
  lib=$(cd "$(dirname "$node18")/../lib/x86_64-linux-gnu" 2>/dev/null && pwd || true)
  echo "The Node.js package's tests under $node18:"
  # The package packed and installed above is the one tested: its addons
  # (Node-API 8) are the same for both.
  LD_LIBRARY_PATH=$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} ZARNEX_PACK_INSTALLED=1 \
    run_tests "$build/node-pack" "$node18" --test "$@" test/*.test.mjs
else
  echo "Node.js 18 not found ($node18; scripts/setup.sh unpacks it): the tests ran under $(node --version) only"
fi
