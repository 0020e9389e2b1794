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
ZARNEX_NODE_ADDON=$build/node/zarnex.node ZARNEX_TOOL=$build/zarnex \
  ZARNEX_GENERATE=$build/bench/zarnex_generate ZARNEX_PACK_TEST=$build/node-pack \
  node --test "$@" test/*.test.mjs
