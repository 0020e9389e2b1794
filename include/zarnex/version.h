/* zarnex: the version of the library these headers belong to (C and C++).
 * A minor version only adds; a major version may change what was there, and
 * names the shared library (libzarnex.so.MAJOR). zarnex_version_number()
 * (zarnex::version_number()) gives the version of the library a program
 * runs with, ZARNEX_VERSION_NUMBER the one it was built against. */
#ifndef ZARNEX_VERSION_H_
#define ZARNEX_VERSION_H_

#define ZARNEX_VERSION_MAJOR 2
#define ZARNEX_VERSION_MINOR 1
#define ZARNEX_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH: 20100 for 2.1.0. */
#define ZARNEX_VERSION_NUMBER \
  (ZARNEX_VERSION_MAJOR * 10000 + ZARNEX_VERSION_MINOR * 100 + ZARNEX_VERSION_PATCH)

#endif /* ZARNEX_VERSION_H_ */
