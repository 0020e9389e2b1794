#!/usr/bin/env bash
# Makes the scanning test set (bench/scan_set.py) and reads it with zarnex and
# with zbarimg (bench/scan_measure.py): read rate per distortion, time per
# image and per PDF page.
#
#   bench/scan.sh [BUILD_DIR] [SET_DIR]   (defaults build and a temporary folder)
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
  /usr/bin/python3 bench/scan_set.py "$build/zarnex" "$build/bench/zarnex_generate" "$set_dir"
/usr/bin/python3 bench/scan_measure.py "$build/zarnex" "$set_dir"
