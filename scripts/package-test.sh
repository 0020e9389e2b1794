#!/usr/bin/env bash
# Tests the Debian packages and the container image as an operator meets
# them (scripts/test.sh runs it):
#  1. scripts/packages.sh makes the packages in BUILD_DIR (default build-deb);
#     lintian finds no error in them.
#  2. A fresh Debian root (debootstrap --variant=minbase) installs them with
#     the README's apt-get line, then tests/packages/installed.sh runs in it,
#     in a network of its own: the README's five-minute commands with the
#     installed tool, stamping and scanning, the Python package, and the
#     service started as its systemd socket starts it.
#  3. apt-get purge leaves no file of zarnex's in the root.
#  4. scripts/image.sh builds the image in that root; the image's file system
#     runs the service as the image's user, which answers /health, an encode
#     and a scan, and its own health check; the image's entry point, user,
#     port, health check and labels are those of packaging/Containerfile.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$root_dir/scripts/debian-root.sh"
build=${1:-$root_dir/build-deb}
# The image is built and read in a store of its own kind (vfs: plain folders,
# which any machine can hold), by buildah and podman alike.
export STORAGE_DRIVER=${STORAGE_DRIVER:-vfs}
version=$(sed -n 's/^#define ZARNEX_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$root_dir/include/zarnex/version.h" | paste -sd.)
failed() { echo "scripts/package-test.sh: $*" >&2; exit 1; }

"$root_dir/scripts/packages.sh" "$build" > /dev/null 2>&1 ||
  { "$root_dir/scripts/packages.sh" "$build" | tail -n 30; failed "the packages are not made"; }
build=$(cd "$build" && pwd)
debs=("$build"/*.deb)
[ ${#debs[@]} -eq 5 ] || failed "${#debs[@]} packages, not 5"
echo "packages:"
for deb in "${debs[@]}"; do
  echo "  $(basename "$deb") $(stat -c %s "$deb") bytes, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
done
echo "lintian:"
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" 2>&1 |
  grep -v "running with root privileges" | sed 's/^/  /' ||
  failed "lintian found errors"

work=$(mktemp -d /var/tmp/zarnex-packages.XXXXXX)
root=$work/debian
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  if [ -n "${container:-}" ]; then
    umount "$mounted/proc" 2>/dev/null || true
    buildah rm "$container" >/dev/null 2>&1 || true
  fi
  podman rmi -f "zarnex-serve:$version" zarnex-serve:latest > /dev/null 2>&1 || true
  release_root "$root"
  rm -rf "$work"
}
trap cleanup EXIT
make_debian_root "$root"

# What the tests use besides the packages: systemd's tools (systemctl,
# systemd-socket-activate) and curl, as on an operator's machine; and the
# packages' own dependencies, installed first so that what is there after
# the purge can be compared with what was there before ours came.
needed=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Depends; echo; done |
  tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g' |
  grep -v '^$\|^zarnex\|^libzarnex\|^python3-zarnex' | sort -u)
in_root "$root" apt-get install -y -qq --no-install-recommends systemd curl $needed \
  > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; failed "systemd, curl and $needed do not install"; }
in_root "$root" find / -xdev -path /proc -prune -o -print | sort > "$work/before"
mkdir -p "$root/root/build-deb"
cp "${debs[@]}" "$root/root/build-deb/"
install_line=$(grep -m 1 '^apt-get install ./build-deb/' "$root_dir/README.md") ||
  failed "no apt-get line in README.md"
in_root "$root" sh -c "cd /root && ${install_line/apt-get install/apt-get install -y -qq}" \
  > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; failed "the packages do not install"; }
sed "s/@VERSION@/$version/" "$root_dir/tests/packages/installed.sh" > "$root/root/installed.sh"
in_root_offline "$root" bash /root/installed.sh || failed "the installed packages"
cp "$root/root/code.txt" "$work/code.txt"
rm -f "$root/root/installed.sh" "$root/root/code.txt"

in_root "$root" sh -c 'apt-get purge -y -qq zarnex zarnex-serve libzarnex2 libzarnex-dev python3-zarnex' \
  > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; failed "the packages do not purge"; }
rm -rf "$root/root/build-deb"
in_root "$root" find / -xdev -path /proc -prune -o -print | sort > "$work/after"
left=$(comm -13 "$work/before" "$work/after" | grep -v '^/var/\(log\|cache\)/\|^/tmp/\|^/root/\.' || true)
[ -z "$left" ] || failed "left after apt-get purge: $left"
echo "installed into a fresh Debian root, used and purged: nothing left"

# The image, from the same root.
"$root_dir/scripts/image.sh" "$build" "$root"
inspect() { podman image inspect "zarnex-serve:$version" --format "$1"; }
[ "$(inspect '{{.Config.User}}')" = zarnex:zarnex ] || failed "user: $(inspect '{{.Config.User}}')"
[ "$(inspect '{{json .Config.Entrypoint}}')" = \
  '["/usr/bin/zarnex-serve","--address=0.0.0.0","--port=8080"]' ] || failed "entry point"
inspect '{{json .Config.ExposedPorts}}' | grep -q '"8080/tcp"' || failed "port"
[ "$(inspect '{{index .Labels "org.opencontainers.image.version"}}')" = "$version" ] ||
  failed "version label"
probe=$(inspect '{{json .Config.Healthcheck.Test}}')
[ "$probe" = '["CMD","/usr/bin/zarnex-serve","--probe=http://127.0.0.1:8080/health"]' ] ||
  failed "health check: $probe"
podman image save --quiet --format oci-archive -o "$work/image.tar" "zarnex-serve:$version"
tar -tf "$work/image.tar" | grep -qx 'index.json' || failed "no OCI archive"
# Its size as a registry stores and a runtime pulls it: the layers
# compressed (gzip); unpacked, it is larger (--format '{{.Size}}').
size=$(gzip -6 -c "$work/image.tar" | wc -c)
echo "the image: $size bytes compressed, $(inspect '{{.Size}}') unpacked"
[ "$size" -le $((60 * 1000 * 1000)) ] || failed "image of $size bytes, more than 60 MB"

# The image's own file system, as a runtime would start it: its user, its
# entry point, a network of its own.
container=$(buildah from "zarnex-serve:$version")
mounted=$(buildah mount "$container")
[ ! -e "$mounted/bin/sh" ] && [ ! -e "$mounted/usr/bin/apt-get" ] ||
  failed "the image has a shell or a package manager"
mkdir -p "$mounted/proc" && mount -t proc proc "$mounted/proc"
unshare --net bash -s "$mounted" "$work" "$root_dir/examples/pay-one-off.xml" <<'INSIDE' ||
set -euo pipefail
mounted=$1 work=$2 document=$3
ip link set lo up
: > "$work/serve.log"
chroot --userspec=10001:10001 "$mounted" /usr/bin/zarnex-serve --address=0.0.0.0 --port=8080 \
  2> "$work/serve.log" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
# Listening once its log line says so.
until grep -q 'listening on' "$work/serve.log"; do
  kill -0 $server 2>/dev/null || { cat "$work/serve.log"; exit 1; }
  sleep 0.1
done
[ "$(awk '/^Uid:/ {print $2}' /proc/$server/status)" = 10001 ]
curl -sSf http://127.0.0.1:8080/health > /dev/null
# The code the installed tool gave, then its symbol read back.
code=$(curl -sSf -H 'Content-Type: application/xml' --data-binary @"$document" \
  http://127.0.0.1:8080/v1/encode)
[ "$code" = "$(cat "$work/code.txt")" ]
curl -sSf -H 'Content-Type: text/plain' --data-binary "$code" -o "$work/code.png" \
  http://127.0.0.1:8080/v1/qr
curl -sSf -H 'Content-Type: image/png' --data-binary @"$work/code.png" \
  'http://127.0.0.1:8080/v1/scan?form=json' | grep -q '"type":"Pay"'
chroot --userspec=10001:10001 "$mounted" /usr/bin/zarnex-serve \
  --probe=http://127.0.0.1:8080/health
kill $server
wait $server || true
# Nothing listening: the health check fails.
! chroot --userspec=10001:10001 "$mounted" /usr/bin/zarnex-serve \
  --probe=http://127.0.0.1:8080/health 2> /dev/null
INSIDE
  failed "the image's service: $(cat "$work/serve.log")"
echo "the image's service answers as its user, zarnex"
