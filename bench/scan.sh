#!/usr/bin/env bash
# Makes the scanning test set (bench/scan_set.py) and reads it with zarnex and
# with zbarimg (bench/scan_measure.py): read rate per distortion, time per
# image and per PDF page; then PDF files of text pages (bench/scan_pages.py).
# Needs a build with -DZARNEX_BUILD_BENCH=ON (for the
# document generator) and the test packages of scripts/setup.sh.
#
#   bench/scan.sh [BUILD_DIR] [SET_DIR]   (defaults build and a temporary folder)
#
# A SET_DIR that holds a set already is read again as it is. GENERATED=N
# (default 300) sets the number of generated documents, LIMIT=N reads only
# the first N files of each kind: GENERATED=8 LIMIT=3 bench/scan.sh is a
# quick check that the scripts work.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
set_dir=${2:-}
if [ -z "$set_dir" ]; then
  set_dir=$(mktemp -d)
  trap 'rm -rf "$set_dir"' EXIT
fi
for tool in /usr/bin/convert /usr/bin/identify img2pdf zbarimg pdftoppm; do
  command -v "$tool" >/dev/null || { echo "scan.sh: $tool is missing (scripts/setup.sh)" >&2; exit 2; }
done
[ -f "$set_dir/manifest.tsv" ] ||
  /usr/bin/python3 bench/scan_set.py "$build/zarnex" "$build/bench/zarnex_generate" "$set_dir" \
    "--generated=${GENERATED:-300}"
/usr/bin/python3 bench/scan_measure.py "$build/zarnex" "$set_dir" ${LIMIT:+"--limit=$LIMIT"}
# Pages of text as invoices come: processor time beside pdftoppm + zbarimg,
# and bulk runs of 20 and 200 files (FILES=4 for a quick check).
/usr/bin/python3 bench/scan_pages.py "$build/zarnex" "--files=${FILES:-20,200}"
