#!/bin/sh
# Writes the golden files of stored codes (tests/golden/): the code of every
# example and of generated documents of every kind, one per line, with the
# XML and the JSON each decodes to on the same line of the other two files.
# tests/golden_test.cc holds every later build to them: a stored code must
# decode to the same bytes, and its document must encode to the same field
# sequence. Run it only to add codes (a new document kind or version), never
# to make a failing golden test pass.
#
#   scripts/golden.sh [BUILD]     BUILD: a build folder with bench (default build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tool=$build/zarnex
generate=$build/bench/zarnex_generate
out=$root/tests/golden
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The examples: XML, JSON and field-sequence lines.
for f in "$root"/examples/*.xml; do
  "$tool" --encode < "$f"; echo
done > "$tmp/codes"
for f in "$root"/examples/json/*.json; do
  "$tool" --encode --json < "$f"; echo
done >> "$tmp/codes"
"$tool" --sequence --lines < "$root/examples/sequences.txt" >> "$tmp/codes"
# Generated documents: 30 of each kind, from the smallest to the largest.
for kind in pay invoice proforma credit debit advance items; do
  "$generate" --seed=36 --count=30 --kind=$kind --output=code
done >> "$tmp/codes"

cp "$tmp/codes" "$out/codes.txt"
"$tool" --decode --lines < "$out/codes.txt" > "$out/decoded-xml.txt"
"$tool" --decode --json --lines < "$out/codes.txt" > "$out/decoded-json.txt"
wc -l "$out"/*.txt
