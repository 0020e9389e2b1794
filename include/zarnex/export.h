/* zarnex: the marks of the library's exported calls and classes, for the C
 * interface (ZARNEX_C_API) and the C++ one (ZARNEX_API). The shared library
 * is built with hidden visibility; only what these mark is exported. */
#ifndef ZARNEX_EXPORT_H_
#define ZARNEX_EXPORT_H_

#if defined(__GNUC__)
#define ZARNEX_EXPORT_ __attribute__((visibility("default")))
#else
#define ZARNEX_EXPORT_
#endif

#if !defined(ZARNEX_API)
#define ZARNEX_API ZARNEX_EXPORT_
#endif
#if !defined(ZARNEX_C_API)
#define ZARNEX_C_API ZARNEX_EXPORT_
#endif

#endif /* ZARNEX_EXPORT_H_ */
