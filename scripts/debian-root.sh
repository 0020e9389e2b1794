# A fresh Debian root file system for the packages' tests and the container
# image (sourced by scripts/package-test.sh and scripts/image.sh).
#
#   make_debian_root DIR    debootstrap --variant=minbase of this machine's
#                           Debian release into DIR (the downloaded packages
#                           are kept in /var/cache/zarnex-debootstrap)
#   in_root DIR CMD...      runs CMD in DIR as its root, with /proc, /dev
#                           and the name server of this machine
#   release_root DIR        unmounts what in_root mounted

debian_release() { . /etc/os-release && echo "$VERSION_CODENAME"; }

debian_mirror() {
  local uri
  uri=$(grep -hs '^URIs:' /etc/apt/sources.list.d/debian.sources | awk '{print $2}' | head -n 1)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  echo "${uri:-http://deb.debian.org/debian}"
}

make_debian_root() {
  local dir=$1 cache=/var/cache/zarnex-debootstrap
  mkdir -p "$cache"
  debootstrap --variant=minbase --cache-dir="$cache" "$(debian_release)" "$dir" \
    "$(debian_mirror)" > "$dir.debootstrap.log" 2>&1 ||
    { tail -n 20 "$dir.debootstrap.log"; return 1; }
  rm -f "$dir.debootstrap.log"
  # apt-get runs as root in the root: its downloads need no user of their own.
  echo 'APT::Sandbox::User "root";' > "$dir/etc/apt/apt.conf.d/90zarnex-sandbox"
}

in_root() {
  local dir=$1
  shift
  mountpoint -q "$dir/proc" || mount -t proc proc "$dir/proc"
  mountpoint -q "$dir/dev" || mount --bind /dev "$dir/dev"
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  chroot "$dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

release_root() {
  local dir=$1
  umount "$dir/dev" 2>/dev/null || true
  umount "$dir/proc" 2>/dev/null || true
}

# in_root in a network of its own, with only its loopback (its services
# listen on the ports the README names, whatever this machine runs), and
# with processes of its own whose first one stays outside the root, so that
# programs that look (systemctl) see that they run in a chroot.
in_root_offline() {
  local dir=$1
  shift
  mountpoint -q "$dir/dev" || mount --bind /dev "$dir/dev"
  unshare --net --pid --fork --mount sh -c '
    dir=$1; shift
    ip link set lo up && mount -t proc proc "$dir/proc" &&
    chroot "$dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"' \
    sh "$dir" "$@"
}
