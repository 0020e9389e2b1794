#ifndef ZARNEX_BASE_SIMD_H_
#define ZARNEX_BASE_SIMD_H_

// The one switch between the vector scans and their portable twins.
//
// ZARNEX_SIMD_SSE2 is defined where the target has SSE2 (every x86-64
// processor has it) and the build did not ask for the portable scans only
// (cmake -DZARNEX_PORTABLE_SCANS=ON defines ZARNEX_PORTABLE_SCANS). Every
// vector path of the library is compiled under this macro and no other; the
// portable twin of each is compiled on every target and declared in the
// folder's *_simd.h header, so that the tests run both on the same inputs
// on one machine (where the macro is off, both run the portable code).

#include <cstddef>

#if defined(__SSE2__) && !defined(ZARNEX_PORTABLE_SCANS)
#define ZARNEX_SIMD_SSE2 1
#include <emmintrin.h>
#endif

namespace zarnex {

/// The bytes one vector load or store covers. A scan that loads a whole
/// block where a text may end relies on that many bytes being readable
/// there; each such place asserts that the room it relies on holds a block.
inline constexpr std::size_t kVectorBytes = 16;

#if defined(ZARNEX_SIMD_SSE2)
static_assert(sizeof(__m128i) == kVectorBytes);
#endif

/// Whether this build runs the vector scans (ZARNEX_SIMD_SSE2).
inline constexpr bool kVectorScans =
#if defined(ZARNEX_SIMD_SSE2)
    true;
#else
    false;
#endif

}  // namespace zarnex

#endif  // ZARNEX_BASE_SIMD_H_
