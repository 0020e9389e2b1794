#!/usr/bin/env bash
# Stamping figures, all measured in one run on the same files, as whole
# processes:
#   - zarnex --stamp of a one-page invoice, with and without the read-back,
#     against qpdf --overlay of a ready-made one-page stamp (the same box on
#     a page of its own, made by zarnex --qr=stamp.pdf) onto the same file;
#   - a bulk run of COUNT one-page invoices on 2 threads against 1, and the
#     peak memory of runs of COUNT/10 and COUNT files;
#   - how much a stamped file grows.
#
#   bench/stamp.sh [BUILD_DIR] [COUNT]   (defaults build and 1000)
#
# Needs python3-cairo (the invoice), qpdf and GNU time (/usr/bin/time);
# valgrind for the instruction counts. RUNS=N (default 20) sets the rounds
# of the single-file figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-1000}
runs=${RUNS:-20}
tool=$(cd "$build" && pwd)/zarnex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
document=examples/invoice.xml

/usr/bin/python3 - "$work/invoice.pdf" <<'PY'
import sys, cairo
surface = cairo.PDFSurface(sys.argv[1], 595, 842)
c = cairo.Context(surface)
c.select_font_face("Liberation Sans"); c.set_font_size(16)
c.move_to(50, 60); c.show_text("INVOICE FV-2026-0142")
c.set_font_size(9)
for i in range(18):
    c.rectangle(45, 90 + i * 13, 505, 13); c.set_line_width(0.4); c.stroke()
    c.move_to(50, 100 + i * 13); c.show_text(f"{i + 1:3d}  Office chair Ergo 300   6 x 129.90   779.40 EUR")
surface.finish()
PY
"$tool" --encode --qr="$work/stamp.pdf" < "$document" > /dev/null

# The microseconds of one run of a command, as a whole process.
microseconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
# RUNS rounds, each running the three commands once in turn, so that a
# change in the machine's load falls on all three alike; the medians of
# their times and of each round's ratios.
overlay_run() { qpdf "$work/invoice.pdf" --overlay "$work/stamp.pdf" -- "$work/overlaid.pdf"; }
checked_run() {
  "$tool" --encode --stamp="$work/invoice.pdf" --output="$work/stamped.pdf" --input="$document"
}
unchecked_run() {
  "$tool" --encode --stamp="$work/invoice.pdf" --output="$work/unchecked.pdf" \
    --stamp_read_back=no --input="$document"
}
for ((i = 0; i < runs; i++)); do
  echo "$(microseconds overlay_run) $(microseconds checked_run) $(microseconds unchecked_run)"
done > "$work/rounds"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
o=$(awk '{ print $1 }' "$work/rounds" | median)
c=$(awk '{ print $2 }' "$work/rounds" | median)
u=$(awk '{ print $3 }' "$work/rounds" | median)
cr=$(awk '{ print $2 / $1 }' "$work/rounds" | median)
ur=$(awk '{ print $3 / $1 }' "$work/rounds" | median)
awk -v o="$o" -v c="$c" -v u="$u" -v cr="$cr" -v ur="$ur" -v n="$runs" 'BEGIN {
  printf "one-page invoice, medians of %d alternating rounds (whole processes):\n", n
  printf "  qpdf --overlay of a ready-made stamp  %7.1f ms\n", o / 1000
  printf "  zarnex --stamp, read back             %7.1f ms  (%.2fx the overlay)\n", c / 1000, cr
  printf "  zarnex --stamp, not read back         %7.1f ms  (%.2fx the overlay)\n", u / 1000, ur
}'
# Instructions, which the machine's load does not change (valgrind's
# count; skipped without valgrind).
if command -v valgrind > /dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$@" 2>&1 > /dev/null |
      awk '/Collected/ { print $NF }'
  }
  io=$(instructions qpdf "$work/invoice.pdf" --overlay "$work/stamp.pdf" -- "$work/overlaid.pdf")
  ic=$(instructions "$tool" --encode --stamp="$work/invoice.pdf" --output="$work/stamped.pdf" \
    --input="$document")
  iu=$(instructions "$tool" --encode --stamp="$work/invoice.pdf" --output="$work/unchecked.pdf" \
    --stamp_read_back=no --input="$document")
  awk -v o="$io" -v c="$ic" -v u="$iu" 'BEGIN {
    printf "instructions: overlay %.1f M, read back %.1f M (%.2fx), not read back %.1f M (%.2fx)\n",
      o / 1e6, c / 1e6, c / o, u / 1e6, u / o
  }'
fi
before=$(stat -c %s "$work/invoice.pdf")
after=$(stat -c %s "$work/stamped.pdf")
echo "file growth: $before -> $after bytes (+$(( (after - before) / 1024 )) KiB)"

# Bulk: COUNT pairs of the same document and copies of the invoice.
mkdir -p "$work/month"
for ((i = 1; i <= count; i++)); do
  cp "$work/invoice.pdf" "$work/month/$(printf 'FV-%05d' "$i").pdf"
  printf '%s\t%s\n' "$PWD/$document" "$work/month/$(printf 'FV-%05d' "$i").pdf"
done > "$work/pairs"
head -n $((count / 10)) "$work/pairs" > "$work/pairs-tenth"
bulk() {  # threads pairs -> "seconds peak-KiB"
  rm -rf "$work/out"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/peak" "$tool" --lines --paths --encode --stamp \
    --stamp_folder="$work/out" --threads="$1" < "$2" > /dev/null
  end=$(date +%s.%N)
  echo "$start $end $(cat "$work/peak")" | awk '{ printf "%.3f %d", $2 - $1, $3 }'
}
read -r one one_peak <<< "$(bulk 1 "$work/pairs")"
read -r two two_peak <<< "$(bulk 2 "$work/pairs")"
read -r _ tenth_peak <<< "$(bulk 2 "$work/pairs-tenth")"
awk -v n="$count" -v a="$one" -v b="$two" -v p1="$tenth_peak" -v p2="$two_peak" 'BEGIN {
  printf "bulk, %d one-page invoices:\n", n
  printf "  1 thread   %7.2f s\n  2 threads  %7.2f s  (%.2fx one thread)\n", a, b, a / b
  printf "  peak memory, 2 threads: %d KiB for %d files, %d KiB for %d\n", p1, n / 10, p2, n
}'
