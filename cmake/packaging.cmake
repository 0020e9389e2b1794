# Debian packages of this build: `cmake --build BUILD --target package` (or
# `cpack` in BUILD) writes one .deb a component into BUILD (scripts/packages.sh
# configures a build for them and makes them). The build is configured with
# -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_RPATH=ON: the files go
# where Debian's own go, the programs find the libraries where the dynamic
# loader looks, and /etc and /lib/systemd are the system's.
#
#   zarnex          the tool, its man page, the schemas, guides and examples
#   libzarnex2      libzarnex, libzarnex_scan and libzarnex_pdf
#   libzarnex-dev   headers, the static library, zarnex.pc, the CMake package
#   zarnex-serve    the service, its systemd units and /etc/zarnex/serve.conf
#   python3-zarnex  the Python package for Debian's python3 (with
#                   -DZARNEX_BUILD_PYTHON=ON)
#
# Each package's dependencies on the system's libraries are found by
# dpkg-shlibdeps; libzarnex2 says what it provides (its shlibs file), and
# the packages that need it name it in the version built with them.

# The version, from the header that the library reports it by.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/zarnex/version.h zarnex_version_lines
  REGEX "^#define ZARNEX_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(line IN LISTS zarnex_version_lines)
  string(REGEX MATCH "ZARNEX_VERSION_([A-Z]+) ([0-9]+)" _ "${line}")
  set(zarnex_version_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
set(CPACK_PACKAGE_VERSION
  ${zarnex_version_MAJOR}.${zarnex_version_MINOR}.${zarnex_version_PATCH})
if(NOT CPACK_PACKAGE_VERSION VERSION_EQUAL PROJECT_VERSION)
  message(FATAL_ERROR "version.h says ${CPACK_PACKAGE_VERSION}, the project ${PROJECT_VERSION}")
endif()

# Where the service's files go: the system's folders when installed under
# /usr, otherwise below the prefix.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(zarnex_unit_dir /lib/systemd/system)
else()
  set(zarnex_unit_dir lib/systemd/system)
endif()
install(FILES packaging/systemd/zarnex-serve.service packaging/systemd/zarnex-serve.socket
  DESTINATION ${zarnex_unit_dir} COMPONENT serve)
install(FILES packaging/serve.conf DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/zarnex
  COMPONENT serve)
# Debian's manual pages are compressed.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/zarnex.1.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/zarnex.1 > ${PROJECT_BINARY_DIR}/packaging/zarnex.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/zarnex.1)
  add_custom_target(zarnex_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/zarnex.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/zarnex.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
else()
  install(FILES zarnex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
endif()

# Every package carries its copyright file and changelog in its own
# /usr/share/doc folder, as Debian's packages do.
set(zarnex_packages tool:zarnex libraries:libzarnex2 dev:libzarnex-dev serve:zarnex-serve)
if(ZARNEX_BUILD_PYTHON)
  list(APPEND zarnex_packages python:python3-zarnex)
endif()
string(TIMESTAMP zarnex_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_COMPONENTS_ALL "")
foreach(entry IN LISTS zarnex_packages)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 package)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(changelog ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian)
  file(WRITE ${changelog}
    "${package} (${CPACK_PACKAGE_VERSION}-1) unstable; urgency=medium\n\n"
    "  * Built from the zarnex repository, version ${CPACK_PACKAGE_VERSION}.\n\n"
    " -- zarnex developers <developers@zarnex.org>  ${zarnex_changelog_date}\n")
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND gzip -9nf -k ${changelog}
    DEPENDS ${changelog})
  list(APPEND zarnex_changelogs ${changelog}.gz)
  install(FILES ${changelog}.gz packaging/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
add_custom_target(zarnex_changelogs ALL DEPENDS ${zarnex_changelogs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarnex)
set(CPACK_PACKAGE_VENDOR "zarnex developers")
set(CPACK_PACKAGE_CONTACT "zarnex developers <developers@zarnex.org>")
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries of this build that the programs link are found in the build
# folder; their dependency is the package's own (below), not dpkg-shlibdeps'.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zarnex.org/")

set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
  "payment documents to Zarnex codes and back
zarnex turns a payment order, an invoice or a list of invoice lines,
written as XML or JSON, into a Zarnex code: a short base32hex text that
carries the whole document, checksummed and LZMA-compressed, ready to be
printed as a QR symbol on an invoice. It turns a code back into the
document, draws codes as QR symbols, stamps them onto PDF invoices and
reads them back from pictures and PDF files.")
# The tool loads the scanning and stamping libraries when an option needs
# them, so no linking tells dpkg-shlibdeps of them.
set(CPACK_COMPONENT_TOOL_DEPENDS libraries)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libxml2 (>= 2.9)")

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/libzarnex2/triggers)
# libxml2 is loaded by its name when a document is first read (no linking
# tells dpkg-shlibdeps of it), and the payment box's font is read from its
# files.
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_DEPENDS "libxml2 (>= 2.9), fonts-liberation2")
set(CPACK_DEBIAN_LIBRARIES_DESCRIPTION
  "Zarnex code libraries
libzarnex encodes payment documents into Zarnex codes and decodes them
(C and C++ interfaces); libzarnex_scan reads codes from pictures and PDF
files; libzarnex_pdf stamps the payment box onto PDF invoices.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS libraries)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "Zarnex code libraries (development files)
The C and C++ headers of libzarnex, libzarnex_scan and libzarnex_pdf, the
static libzarnex, a pkg-config file and a CMake package
(find_package(zarnex)).")

set(CPACK_DEBIAN_SERVE_PACKAGE_SECTION web)
set(CPACK_COMPONENT_SERVE_DEPENDS libraries)
set(CPACK_DEBIAN_SERVE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SERVE_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/zarnex-serve/conffiles
  ${PROJECT_SOURCE_DIR}/packaging/debian/zarnex-serve/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/zarnex-serve/prerm
  ${PROJECT_SOURCE_DIR}/packaging/debian/zarnex-serve/postrm)
set(CPACK_DEBIAN_SERVE_DESCRIPTION
  "HTTP service and web page for Zarnex codes
zarnex-serve encodes, decodes, checks, scans and stamps over HTTP, with a
web page for people and an OpenAPI description for programs. It runs
under systemd with socket activation (zarnex-serve.socket, listening on
127.0.0.1:8080 by default), locked down, configured in
/etc/zarnex/serve.conf.")

if(ZARNEX_BUILD_PYTHON)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/python3-zarnex/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/python3-zarnex/prerm)
  # The modules are built for this interpreter's version alone.
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1" python_major "${ZARNEX_PYTHON_VERSION}")
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" python_minor "${ZARNEX_PYTHON_VERSION}")
  math(EXPR python_next "${python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${ZARNEX_PYTHON_VERSION}~), python3 (<< ${python_major}.${python_next}), libxml2 (>= 2.9), fonts-liberation2")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Zarnex codes for Python 3
The zarnex package encodes and decodes Zarnex codes, checks documents,
draws QR symbols, scans pictures and PDF files and stamps PDF invoices,
with the library built into its modules.")
endif()

include(CPack)
