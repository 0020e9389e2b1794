#!/usr/bin/env bash
# Runs the zarnex binary under valgrind's memcheck through the scenarios of
# the command-line tests: single and bulk mode, every run mode, success and
# failure paths, hostile input. A run fails when valgrind reports a memory
# error or a definite or indirect leak, or when the exit status is not the
# expected one.
#
#   scripts/valgrind-cli.sh [ZARNEX_BINARY]     (default build-test/zarnex)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-test/zarnex}
[ -x "$bin" ] || { echo "valgrind-cli: no binary at $bin" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind-cli: valgrind is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=0
failures=0

# valgrind_tool ARGS...: the tool under memcheck, standard error into $work/err.
valgrind_tool() {
  valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --log-file="$work/valgrind.log" \
    "$bin" "$@" 2>"$work/err"
}
# run EXPECTED NAME INPUT_FILE [ARGS...]
# EXPECTED is an exit status, or "nonzero" where the tool only has to fail.
# The tool's output lands in $work/out and $work/err.
run() {
  run_to "$1" "$2" "$3" "$work/out" "${@:4}"
}
# run_to EXPECTED NAME INPUT OUTPUT [ARGS...]: as run, with standard output
# into OUTPUT; INPUT "closed" runs with standard input closed.
run_to() {
  local expected=$1 name=$2 input=$3 output=$4
  shift 4
  local status=0
  if [ "$input" = closed ]; then
    valgrind_tool "$@" <&- >"$output" || status=$?
  else
    valgrind_tool "$@" <"$input" >"$output" || status=$?
  fi
  runs=$((runs + 1))
  local ok=1
  if [ -s "$work/valgrind.log" ] || [ "$status" -eq 99 ]; then
    ok=0
  elif [ "$expected" = nonzero ]; then
    [ "$status" -ne 0 ] || ok=0
  elif [ "$status" -ne "$expected" ]; then
    ok=0
  fi
  if [ $ok -eq 0 ]; then
    failures=$((failures + 1))
    echo "FAIL: $name (zarnex $*): status $status, expected $expected"
    sed 's/^/  valgrind: /' "$work/valgrind.log"
    head -c 2000 "$work/err" | sed 's/^/  stderr: /'
    echo
  fi
}

# text NAME CONTENT: writes CONTENT (printf %b escapes allowed) to $work/NAME.
text() { printf '%b' "$2" >"$work/$1"; }

: >"$work/empty"
sequence=$(sed -n 2p examples/sequences.txt)
text sequence "$sequence"

# Options and usage.
run 0 "usage" "$work/empty"
run 0 "help" "$work/empty" --help
run 0 "version" "$work/empty" -V
run 1 "unknown option" "$work/empty" --foo=bar
run 1 "missing mode" "$work/empty" -i -f

# Single mode: every example encodes, its code decodes.
codes="$work/codes"
: >"$codes"
for xml in examples/*.xml; do
  run 0 "encode $xml" "$xml" --encode
  cp "$work/out" "$work/code"
  cat "$work/code" >>"$codes"
  echo >>"$codes"
done
run 0 "decode from stdin" "$work/code" --decode
run 0 "decode as value" "$work/empty" "--decode=$(cat "$work/code")"
text eot "$(cat "$work/code")\x04\n"
run 0 "decode up to EOT" "$work/eot" -d
run 0 "encode with id" examples/invoice.xml --encode --invoice_id
run 254 "encode with id, no InvoiceID" examples/pay-standing-order.xml -e -i
run 0 "sequence" "$work/sequence" --sequence
run 0 "sequence as value" "$work/empty" "--sequence=$sequence"
run 0 "sequence with id" "$work/sequence" -s -i

# Single mode: failures.
code=$(head -n 1 "$codes")
text code_newline "$code\n"
text code_lower "$(printf '%s' "$code" | tr 'A-V' 'a-v')"
text code_type3 "6${code:1}"
middle=$((${#code} / 2))
[ "${code:$middle:1}" = 0 ] && other=1 || other=0
text code_altered "${code:0:$middle}$other${code:$middle+1}"
text code_garbage '\x01\xff\x00ABCDEF\x00\n\x7f'
run 8 "short code" "$work/empty" -d=ABC
run 8 "empty code" "$work/empty" -d
run 1 "code and newline" "$work/code_newline" -d
run 1 "lower-case code" "$work/code_lower" -d
run 254 "code of type 3" "$work/code_type3" -d
run nonzero "altered code" "$work/code_altered" -d
run nonzero "binary garbage as code" "$work/code_garbage" -d
run nonzero "timestamped error" "$work/code_altered" -d -f
text broken_xml '<Pay>\n<InvoiceID>1</InvoiceID>\n'
text other_root '<pay/>'
text wrong_type '<Pay xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="Invoice"/>'
text no_currency '<Pay><Payments><Payment><PaymentOptions>paymentorder</PaymentOptions></Payment></Payments></Pay>'
text bad_amount '<Pay><Payments><Payment><Amount>12,5</Amount></Payment></Payments></Pay>'
sed 's/30\.5 cm/30.55 cm/' examples/invoice-items-full.xml >"$work/too_long"
{
  printf '<?xml version="1.0"?><!DOCTYPE Pay ['
  printf '<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">'
  prev=a
  for e in b c d e f g h i; do
    printf '<!ENTITY %s "' "$e"
    for _ in 1 2 3 4 5 6 7 8 9 10; do printf '&%s;' "$prev"; done
    printf '">'
    prev=$e
  done
  printf ']><Pay><InvoiceID>&i;</InvoiceID></Pay>'
} >"$work/bomb"
text external '<?xml version="1.0"?><!DOCTYPE Pay [<!ENTITY x SYSTEM "file:///etc/passwd">]><Pay><InvoiceID>&x;</InvoiceID></Pay>'
run 9 "broken XML" "$work/broken_xml" -e
run 9 "empty XML" "$work/empty" -e
run 254 "unknown root" "$work/other_root" -e
run 9 "wrong type attribute" "$work/wrong_type" -e
run 4 "missing value" "$work/no_currency" -e
run 9 "malformed amount" "$work/bad_amount" -e
run 7 "sequence limit" "$work/too_long" -e
run nonzero "entity bomb" "$work/bomb" -e
run nonzero "external entity" "$work/external" -e
text bad_prefix '3\t0\tX'
text bad_number '0\t0\tINV-1\t1\t1\t12x\tEUR\t20150131\t123\t\t\t\ttest\t1\tSK3112000000198742637541\tTATRSKBX\t0\t0'
run 5 "malformed sequence prefix" "$work/bad_prefix" -s
run 4 "malformed sequence number" "$work/bad_number" -s
run 5 "empty sequence" "$work/empty" -s

# Bulk mode: examples as lines, their codes, a few hundred sequence lines
# with good and bad ones mixed, and hostile lines; always status 0.
for xml in examples/*.xml; do tr '\r\n' '  ' <"$xml"; echo; done >"$work/xml_lines"
run 0 "bulk encode" "$work/xml_lines" -e -l
run 0 "bulk encode with ids, stamped errors" "$work/xml_lines" -e -l -i -f
{
  cat "$codes"
  printf '\n   \nNOT-A-CODE\n%s\n%s\r\n' "$(cat "$work/code_altered")" "$code"
  cat "$work/code_type3"; echo
} >"$work/code_lines"
run 0 "bulk decode" "$work/code_lines" -d -l
for i in $(seq 1 300); do
  case $((i % 10)) in
    3) printf '9\t0\tX-%d\n' "$i" ;;
    7) printf '0\t0\tID-%d\t1\t1\t%d,5\tEUR\t\t\t\t\t\t\t1\tSK3112000000198742637541\tTATRSKBX\t0\t0\n' "$i" "$i" ;;
    *) printf '0\t0\tID-%d\t1\t1\t%d.5\tEUR\t\t\t\t\t\t\t1\tSK3112000000198742637541\tTATRSKBX\t0\t0\n' "$i" "$i" ;;
  esac
done >"$work/sequence_lines"
cat examples/sequences.txt >>"$work/sequence_lines"
run 0 "bulk sequences" "$work/sequence_lines" -s -l
run 0 "bulk sequences with ids, stamped errors" "$work/sequence_lines" -s -l -i -f
{
  head -c 1048576 /dev/zero | tr '\0' 'A'; echo
  head -c 4096 /dev/urandom | tr '\n' 'x'; echo
  echo "$code"
  printf '\x04\n'
} >"$work/hostile_lines"
run 0 "bulk decode, hostile lines" "$work/hostile_lines" -d -l
run 0 "bulk encode, hostile lines" "$work/hostile_lines" -e -l
run 0 "bulk sequences, hostile lines" "$work/hostile_lines" -s -l

# Bulk mode on several threads (valgrind runs one thread at a time, but the
# hand-over of every line between threads happens), with a QR folder, the
# report, --fail_on_error (the first failed line is NOT-A-CODE, status 1)
# and --progress while standard error is a file (nothing is drawn). 0 is
# one thread per processor.
for threads in --threads=2 --threads=0; do
  run 0 "bulk encode, $threads" "$work/xml_lines" -e -l -i -f "$threads"
  run 0 "bulk encode with QR symbols, $threads" "$work/xml_lines" -e -l -i "$threads" \
    "--qr=$work/qr-${threads#--threads=}"
  run 0 "bulk decode, $threads" "$work/code_lines" -d -l "$threads"
  run 0 "bulk sequences, $threads" "$work/sequence_lines" -s -l -i "$threads"
  run 0 "bulk decode, hostile lines, $threads" "$work/hostile_lines" -d -l "$threads"
  run 0 "bulk encode with a report, $threads" "$work/xml_lines" -e -l -i "$threads" \
    "--report=$work/report.jsonl"
  run 0 "bulk sequences with a report, $threads" "$work/sequence_lines" -s -l "$threads" \
    "--report=$work/report.jsonl"
  run 1 "bulk decode, fail on error, $threads" "$work/code_lines" -d -l --fail_on_error \
    "$threads" "--report=$work/report.jsonl"
  run 0 "bulk sequences, progress not drawn, $threads" "$work/sequence_lines" -s -l \
    --progress "$threads"
done
run 0 "bulk decode with a report" "$work/code_lines" -d -l "--report=$work/report.jsonl"
run 1 "bulk decode, fail on error" "$work/code_lines" -d -l --fail_on_error
run 0 "bulk encode, fail on error, none failed" "$work/xml_lines" -e -l --fail_on_error
run 0 "bulk encode, progress not drawn" "$work/xml_lines" -e -l --progress

# Bulk mode over files: every example, a missing file and a folder, on one
# thread and on two, with symbols named after the files, the report and
# output kept in step with the input; then the --check of the same list.
{ ls examples/*.xml; echo "$work/missing.xml"; echo "$work"; } >"$work/path_lines"
for threads in --threads=1 --threads=2; do
  run 0 "bulk encode over files, $threads" "$work/path_lines" -e -l -i --paths \
    --keep_lines "$threads" "--qr=$work/qr-paths${threads#--threads=}" \
    "--report=$work/report.jsonl"
done
run 12 "check over files" "$work/path_lines" --check -l --paths
run_to 12 "bulk decode into a full disk, --threads=2" "$work/code_lines" /dev/full -d -l \
  --threads=2 "--report=$work/report.jsonl"

# Streams that fail: a full output, an unreadable or closed input, an input
# beyond the bound; single and bulk mode. (A closed output cannot be tried
# under valgrind: its log file would take the free descriptor 1.)
run_to 12 "encode into a full disk" examples/invoice.xml /dev/full -e
run_to 12 "bulk decode into a full disk" "$work/code_lines" /dev/full -d -l
run_to 12 "encode from a directory" / "$work/out" -e
run_to 12 "bulk sequences from a directory" / "$work/out" -s -l
run_to 12 "decode from a closed input" closed "$work/out" -d
run_to 12 "bulk decode from a closed input" closed "$work/out" -d -l
{ head -c 70000000 /dev/zero | tr '\0' ' '; } >"$work/too_long_input"
run 12 "input beyond the bound" "$work/too_long_input" -e
{ cat "$work/too_long_input"; echo; echo "$code"; } >"$work/too_long_line"
run 0 "bulk line beyond the bound" "$work/too_long_line" -d -l

# Codes whose strings XML cannot carry, a line feed written as a reference,
# an InvoiceID that would break its line.
run 4 "decode a control byte" fuzz/regressions/decode/code-control-byte -d
run 4 "decode Latin-1 text" fuzz/regressions/decode/code-latin1 -d
run 0 "decode a line feed" fuzz/regressions/decode/code-line-feed -d
{ for f in fuzz/regressions/decode/*; do cat "$f"; echo; done; } >"$work/text_codes"
run 0 "bulk decode of refused texts" "$work/text_codes" -d -l
text id_tab '0\t0\tA\tB\t1\t1\t10\tEUR\t\t\t\t\t\t\t1\tSK3112000000198742637541\tTATRSKBX\t0\t0'
run nonzero "sequence with an id that holds a tab" "$work/id_tab" -s -i
# QR targets and output files that are devices: written directly, and a
# device that is full fails the run with its error line.
run_to 0 "QR symbol onto a device" examples/invoice.xml "$work/out" -e --qr=/dev/null --qr_format=png
run_to 0 "output file onto a device" examples/invoice.xml "$work/out" -e --output=/dev/null
run_to 11 "QR symbol onto a full device" examples/invoice.xml "$work/out" -e --qr=/dev/full \
  --qr_format=png
run_to 12 "output file onto a full device" examples/invoice.xml "$work/out" -e --output=/dev/full
run 0 "encode into an output file" examples/invoice.xml -e "--output=$work/code_file"
run 0 "bulk decode from and into files" "$work/empty" -d -l "--input=$codes" "--output=$work/xml_file"
# Files named twice, a link planted in a QR folder, and a file replaced that
# keeps its rights.
run 12 "output and report are one file" "$work/xml_lines" -e -l "--output=$work/same" \
  "--report=$work/same"
mkdir -p "$work/qr-link"
echo victim >"$work/victim"
ln -s ../victim "$work/qr-link/000001.png"
run 0 "a link in the QR folder" "$work/xml_lines" -e -l --threads=2 "--qr=$work/qr-link"
if [ "$(cat "$work/victim")" != victim ] || ! grep -q "Is a symbolic link" "$work/err"; then
  failures=$((failures + 1))
  echo "FAIL: the link in the QR folder was followed"
fi
chmod 600 "$work/code_file"
run 0 "replace a 0600 file" examples/invoice.xml -e "--output=$work/code_file"
if [ "$(stat -c %a "$work/code_file")" != 600 ]; then
  failures=$((failures + 1))
  echo "FAIL: the replaced file lost its mode"
fi
# A reader that goes away while a report is written: status 12.
for _ in $(seq 1 100); do cat "$codes"; done >"$work/many_codes"
for threads in --threads=1 --threads=2; do
  { status=0
    valgrind_tool -d -l "$threads" "--report=$work/gone.jsonl" <"$work/many_codes" || status=$?
    echo "$status" >"$work/status"; } | head -c 1 >/dev/null
  runs=$((runs + 1))
  if [ -s "$work/valgrind.log" ] || [ "$(cat "$work/status")" != 12 ] ||
    ! tail -n 1 "$work/gone.jsonl" | grep -q summary; then
    failures=$((failures + 1))
    echo "FAIL: a reader that went away, $threads: status $(cat "$work/status")"
    sed 's/^/  valgrind: /' "$work/valgrind.log"
  fi
done
# A run stopped by SIGTERM while it waits for input: its temporary files go,
# and it ends by the signal.
mkdir "$work/stopped"
mkfifo "$work/fifo"
for threads in --threads=1 --threads=2; do
  # (exec: the signal goes to valgrind itself, not to a shell around it.)
  # What matters for a killed run is its status, no temporary file left and
  # no invalid access: the memory its threads hold at the moment of the
  # signal (an encoder's state in the middle of a line, reported lost or
  # not depending on where each thread stood) is given back by the kernel
  # and is not judged.
  (exec valgrind -q --error-exitcode=99 --leak-check=no \
    --log-file="$work/valgrind.log" \
    "$bin" -e -l "$threads" "--output=$work/stopped/out" \
    "--report=$work/stopped/report.jsonl") <"$work/fifo" >/dev/null 2>"$work/err" &
  pid=$!
  exec 7>"$work/fifo"
  head -n 2 "$work/xml_lines" >&7
  for _ in $(seq 1 300); do
    [ "$(find "$work/stopped" -name '.zarnex-*' | wc -l)" -eq 2 ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  exec 7>&-
  runs=$((runs + 1))
  if [ -s "$work/valgrind.log" ] || [ "$status" -ne 143 ] ||
    [ -n "$(find "$work/stopped" -name '.zarnex-*')" ]; then
    failures=$((failures + 1))
    echo "FAIL: a run stopped by SIGTERM, $threads: status $status"
    ls -a "$work/stopped"
    sed 's/^/  valgrind: /' "$work/valgrind.log"
  fi
done
# JSON, strict reading and check mode.
run 0 "encode JSON" examples/json/invoice.json -e --json
run 0 "decode to JSON" "$work/code" -d --json
text bad_json '{"type": "Pay", "Payments": [}'
run 13 "broken JSON" "$work/bad_json" -e --json
run 0 "strict encode" examples/pay-several.xml -e --strict
text five_problems '<Pay xmlns="urn:zarnex:document:1"><Payments><Payment><PaymentOptions>paymentorder banktransfer</PaymentOptions><Ammount>1</Ammount><CurrencyCode>EUR</CurrencyCode><PaymentDueDate>2024-02-30</PaymentDueDate></Payment></Payments></Pay>'
run nonzero "strict refusal" "$work/five_problems" -e --strict
run nonzero "check every problem" "$work/five_problems" --check --strict
run 0 "bulk check" "$work/xml_lines" --check -l
# Refusals at the edges: external and unread entities, entity expansion in
# strict and check mode, names with control characters, options with a
# value they do not take, digits a code cannot keep, derived amounts that
# overflow, strings that neither decoded form carries, over-long lines in
# bulk check mode.
sed 's|<?xml version="1.0" encoding="utf-8"?>|&<!DOCTYPE Pay [<!ENTITY x SYSTEM "file:///etc/hostname">]>|; s|<PaymentNote>|&before\&x;after |' \
  examples/pay-one-off.xml >"$work/external_entity"
run 9 "external entity" "$work/external_entity" -e
run 9 "external entity, strict" "$work/external_entity" -e --strict
run 9 "external entity, check" "$work/external_entity" --check --strict
python3 -c 'import sys; sys.stdout.write(open(sys.argv[1]).read().replace("?>", "?><!DOCTYPE Pay [<!ENTITY e \"" + "A" * 10240 + "\">]>", 1).replace("<PaymentNote>", "<PaymentNote>" + "&e;" * 10000, 1))' \
  examples/pay-one-off.xml >"$work/entity_bomb"
run 9 "entity bomb, strict" "$work/entity_bomb" -e --strict
run 9 "entity bomb, check" "$work/entity_bomb" --check --strict
text control_name '{"type":"Pay","Payments":[{"PaymentOptions":["payment\\norder"]}],"A\\u001bB":1}'
run 9 "flag word and member name with control characters" "$work/control_name" -e --json --strict
run 9 "flag word and member name with control characters, check" "$work/control_name" --check --json --strict
run 1 "a value for an option that takes none" "$work/empty" -e --json=no
run 1 "strict with decode" "$work/empty" -d --strict
sed 's|<Amount>1250.40</Amount>|<Amount>90071992547409.93</Amount>|' examples/pay-one-off.xml >"$work/lost_digits"
run 4 "amount with digits a code cannot keep" "$work/lost_digits" -e
big=$(python3 -c 'print(2 ** 1000)')
sed "0,/<InvoicedQuantity>6</s||<InvoicedQuantity>$big<|; 0,/<UnitPriceTaxExclusiveAmount>129.9</s||<UnitPriceTaxExclusiveAmount>$big<|" \
  examples/invoice-items.xml >"$work/overflow"
run 4 "derived amount beyond the largest double" "$work/overflow" -e
run 4 "decode a control byte to JSON" fuzz/regressions/decode/code-control-byte -d --json
run 0 "bulk decode of refused texts to JSON" "$work/text_codes" -d -l --json
run 12 "bulk check of a line beyond the bound" "$work/too_long_line" --check -l

# Scanning (libzarnex_scan, loaded beside the tool): a symbol the tool drew,
# a file that is no picture, a PNG whose header claims 100000 x 100000
# pixels, a PDF page without a symbol (one inch square, to keep valgrind
# quick), and the files in bulk mode. Pages to stamp, below.
run 0 "encode with a symbol to scan" examples/invoice.xml -e "--qr=$work/symbol.png"
run 0 "scan a PNG" "$work/empty" "--scan=$work/symbol.png"
run 0 "scan a PNG from standard input, JSON" "$work/symbol.png" --scan --json
run 14 "scan a text" examples/invoice.xml --scan
/usr/bin/python3 - "$work/bomb.png" "$work/blank.pdf" "$work/stampable.pdf" "$work/huge.pdf" <<'PY'
import struct, sys, zlib
ihdr = b"IHDR" + struct.pack(">IIBBBBB", 100000, 100000, 8, 0, 0, 0, 0)
idat = b"IDAT" + zlib.compress(b"\0" * 64)
chunk = lambda c: struct.pack(">I", len(c) - 4) + c + struct.pack(">I", zlib.crc32(c))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(ihdr) + chunk(idat) + chunk(b"IEND"))
for path, media in zip(sys.argv[2:], (b"0 0 72 72", b"0 0 420 260", b"0 0 283465 283465")):
    objs = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Count 1/Kids[3 0 R]>>",
            b"<</Type/Page/Parent 2 0 R/MediaBox[%s]>>" % media]
    pdf, offsets = b"%PDF-1.4\n", []
    for n, body in enumerate(objs, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(pdf)
    pdf += b"xref\n0 4\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<</Size 4/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % xref
    open(path, "wb").write(pdf)
PY
run 14 "scan a PNG bomb" "$work/bomb.png" --scan
run 14 "scan a PDF page without a symbol" "$work/blank.pdf" --scan
printf '%s\n' "$work/symbol.png" "$work/missing.png" examples/invoice.xml "$work/bomb.png" >"$work/scan_list"
run 0 "bulk scan" "$work/scan_list" --scan -l

# Stamping (libzarnex_pdf): the box placed on a small page (the page
# rendered to find room, the stamped page read back), and a page of 100 m
# by 100 m, refused before anything is rendered.
run 0 "stamp a page" examples/pay-one-off.xml -e "--stamp=$work/stampable.pdf" \
  "--output=$work/stamped.pdf"
run 15 "stamp a page of 100 m" examples/pay-one-off.xml -e "--stamp=$work/huge.pdf" \
  "--output=$work/huge-stamped.pdf"

echo "valgrind-cli: $runs runs, $failures failed"
[ "$failures" -eq 0 ]
