#!/usr/bin/env bash
# Builds the container image zarnex-serve:VERSION (and :latest) from the
# Debian packages of scripts/packages.sh: a fresh Debian root with the
# zarnex-serve package installed, of which only the files of the packages
# the service needs are kept (no shell, no package manager, no
# documentation), with a user of its own; then packaging/Containerfile,
# built by buildah from that root alone.
#
#   scripts/image.sh [BUILD_DIR [ROOT]]
#
# BUILD_DIR holds the .deb files (default build-deb); ROOT, a Debian root to
# install into (made, and removed after, when not given). Prints the image's
# name and size.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$root_dir/scripts/debian-root.sh"
build=$(cd "${1:-$root_dir/build-deb}" && pwd)
version=$(sed -n 's/^#define ZARNEX_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$root_dir/include/zarnex/version.h" | paste -sd.)
work=$(mktemp -d /var/tmp/zarnex-image.XXXXXX)
root=${2:-$work/debian}
cleanup() { release_root "$root"; rm -rf "$work"; }
trap cleanup EXIT
[ -n "${2:-}" ] || make_debian_root "$root"

mkdir -p "$root/tmp/debs"
cp "$build"/libzarnex2_*.deb "$build"/zarnex-serve_*.deb "$root/tmp/debs/"
in_root "$root" sh -c 'apt-get install -y -qq --no-install-recommends /tmp/debs/*.deb' >/dev/null
rm -rf "$root/tmp/debs"

# The packages the service needs, and of their files those that are not
# documentation.
in_root "$root" sh -c '
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances zarnex-serve | grep -v "^ " | grep -v "^<" |
  sort -u | xargs dpkg-query -L' |
  grep -Ev '^/usr/share/(doc|man|info|lintian|locale|bug|bash-completion)/' |
  sed 's|^/||' | sort -u > "$work/files"
image=$work/context/root
mkdir -p "$image"
# The merged /usr of the Debian root, as links, before the files through them.
for link in bin sbin lib lib64; do
  if [ -L "$root/$link" ]; then
    mkdir -p "$image/usr/$link"
    cp -P "$root/$link" "$image/$link"
  fi
done
tar -C "$root" --no-recursion -cf - -T <(while read -r f; do
  [ -d "$root/$f" ] && [ ! -L "$root/$f" ] && continue; echo "$f"; done < "$work/files") |
  tar -C "$image" -xf -
mkdir -p "$image/etc" "$image/tmp" "$image/var/tmp"
chmod 1777 "$image/tmp" "$image/var/tmp"
cp "$root/etc/ld.so.cache" "$image/etc/"
printf 'root:x:0:0:root:/root:/usr/sbin/nologin\nzarnex:x:10001:10001:zarnex-serve:/nonexistent:/usr/sbin/nologin\n' > "$image/etc/passwd"
printf 'root:x:0:\nzarnex:x:10001:\n' > "$image/etc/group"
cp "$root_dir/packaging/Containerfile" "$work/context/"

buildah bud --quiet --format docker --build-arg VERSION="$version" \
  -t "zarnex-serve:$version" -t zarnex-serve:latest "$work/context" >/dev/null
size=$(podman image inspect "zarnex-serve:$version" --format '{{.Size}}')
echo "zarnex-serve:$version $size bytes"
