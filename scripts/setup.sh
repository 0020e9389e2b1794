#!/usr/bin/env bash
# Installs the Debian packages zarnex needs, when they are missing. Run as
# root (or with sudo available).
#
#   scripts/setup.sh          everything: building, the tests and their tools
#   scripts/setup.sh build    only what building and running the tool needs
#   scripts/setup.sh python   what building needs and the Python package
#                             (scripts/python-install.sh)
# (everything includes Node.js and npm for the Node.js package, node/)
set -euo pipefail

build_packages=(cmake g++ make pkg-config libxml2-dev liblzma-dev
                libqrencode-dev libpng-dev rapidjson-dev
                # zarnex-serve: the HTTP server library, and the system-call
                # filter of its scanning workers
                libmicrohttpd-dev libseccomp-dev
                # --scan (libzarnex_scan): the QR reader, PDF pages, JPEG,
                # and qpdf to look over a PDF file before it is rendered
                libzxing-dev libpoppler-cpp-dev libjpeg-dev libqpdf-dev
                # --stamp (libzarnex_pdf): reading and writing PDF files (qpdf,
                # above), the box's font read from its files and embedded as
                # subsets (HarfBuzz, fonts-liberation2), its streams
                # compressed (zlib); the service's preview image (cairo)
                libharfbuzz-dev libcairo2-dev fonts-liberation2 zlib1g-dev)
# The tests, the benchmark and the hardening stages: GoogleTest, Google
# Benchmark, xmllint, python3 and xz for outside checks, clang with its
# sanitizer runtime, valgrind, a QR scanner, an SVG renderer, GNU parallel
# (bulk mode spread over processes), and the locales package to make the
# comma locales the number tests run under.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils python3
               xz-utils clang libclang-rt-14-dev valgrind zbar-tools librsvg2-bin
               parallel locales
               # scripts/make-tables.py: the sources of the code tables in data/
               iso-codes python3-stdnum
               # bench/scan.sh: the scanning test set (ImageMagick, img2pdf,
               # Pillow) and its comparison (pdftoppm for zbarimg)
               imagemagick img2pdf python3-pil poppler-utils
               # zarnex-serve: its page in a real browser, its load figures,
               # the README's curl examples (and img2pdf, above, for them)
               chromium chromium-driver python3-selenium wrk curl
               # and its fault script: a PDF whose scan takes long
               python3-pikepdf
               # the other languages' examples through the C interface
               # (examples/php with FFI, examples/java with JNA)
               php-cli openjdk-17-jdk-headless libjna-java
               # tests/stamp_producers.py: PDF invoices of other producers
               # (cairo, pikepdf, qpdf) and its checks (qpdf --check)
               python3-cairo qpdf
               # scripts/package-test.sh: the Debian packages checked
               # (lintian), installed into a fresh Debian root (debootstrap),
               # and the container image made from them (buildah, podman);
               # the service's unit files checked (systemd-analyze)
               debootstrap lintian buildah podman systemd)

# The Python package (python/): Debian's interpreter with its headers and
# venv, pybind11 and setuptools to build it, Dask for examples/dask.
python_packages=(python3 python3-dev python3-venv pybind11-dev python3-pybind11
                 python3-setuptools python3-wheel python3-dask python3-distributed)
# Its tests; those of zarnex.scan make PDF files as invoicing programs do
# (cairo, img2pdf, pikepdf).
python_test_packages=(python3-pytest python3-cairo img2pdf python3-pikepdf)
# The Node.js package (node/, scripts/node-test.sh): Node.js 18 or later
# and npm, which fetches the package's own dependencies from the npm
# registry. A Node.js package from elsewhere (with npm in it) also does.
node_packages=(nodejs)
command -v npm >/dev/null 2>&1 || node_packages+=(npm)
# When that Node.js is not Debian's own (18), the tests run under Debian's
# too, unpacked below without replacing it: it reads some of its built-in
# modules from these packages' files in /usr/share/nodejs.
node_packages+=(node-acorn node-cjs-module-lexer node-undici)

packages=("${build_packages[@]}")
case "${1:-}" in
  build) ;;
  python) packages+=("${python_packages[@]}") ;;
  *) packages+=("${test_packages[@]}" "${python_packages[@]}" "${python_test_packages[@]}"
                "${node_packages[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# The comma locales of the number tests, made once here: tests that make
# them themselves at the same moment (ctest runs them in parallel) can trip
# over each other's half-written locale and skip.
if [ "${1:-}" != build ] && [ "${1:-}" != python ]; then
  for source in de_DE ps_AF; do
    if ! locale -a 2>/dev/null | grep -qix "$source.utf-\?8"; then
      sudo_cmd=""
      [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
      $sudo_cmd localedef -i "$source" -f UTF-8 "$source.UTF-8"
    fi
  done
fi

# Debian's Node.js 18 beside another Node.js, for scripts/node-test.sh to run
# the Node.js package's tests under both: unpacked into /opt/zarnex-node18
# (not installed, so the machine's own Node.js stays).
node18=/opt/zarnex-node18
if [ "${1:-}" != build ] && [ "${1:-}" != python ] &&
   ! node --version 2>/dev/null | grep -q '^v18\.' &&
   [ ! -x "$node18/usr/bin/node" ]; then
  version=$(apt-cache madison nodejs | awk -F' [|] ' '$2 ~ /^18\./ && $3 ~ /debian/ {print $2; exit}')
  if [ -n "$version" ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    work=$(mktemp -d)
    chmod 755 "$work"  # for apt-get download's own user
    (cd "$work" && apt-get download -q "nodejs=$version" "libnode108=$version" &&
       $sudo_cmd mkdir -p "$node18" &&
       for deb in ./*.deb; do $sudo_cmd dpkg -x "$deb" "$node18"; done)
    rm -rf "$work"
  fi
fi
