#!/bin/bash
# Run as root inside a fresh Debian root in which the zarnex packages are
# installed, in a network of its own (scripts/package-test.sh): what an
# operator and a user do first with them. README.md is the installed one.
set -euo pipefail
readme=/usr/share/doc/zarnex/README.md
work=$(mktemp -d)
cd "$work"
failed() { echo "installed.sh: $*" >&2; exit 1; }

# The README's first sh block under a heading.
readme_block() {
  awk -v heading="$1" '
    $0 == heading { found = 1; next }
    found && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "$readme"
}

# "Five minutes with zarnex", with the installed tool in place of build/zarnex,
# on the installed examples.
cp -r /usr/share/doc/zarnex/examples .
readme_block "## Five minutes with zarnex" | sed 's|build/zarnex|zarnex|g' > five-minutes.sh
[ -s five-minutes.sh ] || failed "no five-minute block in $readme"
bash -e five-minutes.sh > five-minutes.out 2> five-minutes.err ||
  failed "the five-minute commands: $(cat five-minutes.err)"
[ -s code.png ] && [ -s codes.txt ] && [ "$(wc -l < documents.txt)" -eq "$(wc -l < codes.txt)" ] ||
  failed "the five-minute files"

# Stamping, a slip and scanning: the tool loads both libraries from the
# system's library folder.
zarnex --encode --stamp=examples/invoice.pdf --output=stamped.pdf < examples/pay-one-off.xml
zarnex --encode --qr=slip.pdf < examples/pay-one-off.xml > /dev/null
code=$(zarnex --encode < examples/pay-one-off.xml)
echo "$code" > /root/code.txt  # the image's service must give the same
scanned=$(zarnex --scan=stamped.pdf --json)
[[ $scanned == *'"type":"Pay"'* ]] || failed "the stamped invoice scans as: $scanned"
[[ $(zarnex --scan=slip.pdf) == *'xsi:type="Pay"'* ]] || failed "the slip does not scan"

# The Python package, for Debian's python3.
python3 - "$code" <<'PYTHON'
import sys
import zarnex
assert zarnex.__version__ == "@VERSION@", zarnex.__version__
with open("examples/pay-one-off.xml", "rb") as f:
    assert zarnex.encode(f.read()) == sys.argv[1]
with open("stamped.pdf", "rb") as f:
    assert zarnex.scan(f.read())
PYTHON

# The service as systemd starts it, on a listening socket on 127.0.0.1:8080
# handed to it, and the README's block run against it. No systemd runs in this root: `systemctl enable` records the enabling,
# and the starting that --now asks of a running systemd is done by
# systemd-socket-activate below, as the socket unit would.
readme_block "### The service under systemd" > systemd.sh
grep -q 'systemctl enable --now zarnex-serve.socket' systemd.sh || failed "no systemd block"
sed -i 's/systemctl enable --now /systemctl enable /' systemd.sh
: > serve.log
systemd-socket-activate -l 127.0.0.1:8080 \
  $(sed -n 's/^ExecStart=//p' /lib/systemd/system/zarnex-serve.service) 2> serve.log &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
until grep -q 'Listening on' serve.log; do
  kill -0 $server 2>/dev/null || failed "systemd-socket-activate: $(cat serve.log)"
  sleep 0.1
done
bash -e systemd.sh > systemd.out 2> systemd.err || failed "the systemd block: $(cat systemd.out systemd.err serve.log)"
grep -q '"status":"ok"' systemd.out || failed "health: $(cat systemd.out)"
[ -L /etc/systemd/system/sockets.target.wants/zarnex-serve.socket ] || failed "socket not enabled"
answer=$(curl -sS -H 'Content-Type: application/xml' --data-binary @examples/pay-one-off.xml \
  http://127.0.0.1:8080/v1/encode)
[ "$answer" = "$code" ] || failed "the service encodes: $answer"
curl -sS -o scanned.json -w '%{http_code}' -H 'Content-Type: application/pdf' \
  --data-binary @stamped.pdf http://127.0.0.1:8080/v1/scan | grep -qx 200 ||
  failed "the service scans: $(cat scanned.json)"
kill $server
wait $server || true
echo "installed.sh: the tool, the libraries, the Python package and the service work"
