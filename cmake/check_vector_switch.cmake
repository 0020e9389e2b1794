# Fails when a file under a folder tests a target's vector instructions or
# processor by any macro but ZARNEX_SIMD_SSE2, which src/base/simd.h alone
# defines (from __SSE2__ and ZARNEX_PORTABLE_SCANS):
#   cmake -DDIR=<folder> -P check_vector_switch.cmake
# Every .h and .cc file in the folder and the folders under it is looked at,
# but src/base/simd.h itself; each line at fault is reported as
# <file>:<line>: before the check fails.
if(NOT DIR)
  message(FATAL_ERROR
    "usage: cmake -DDIR=<folder> -P check_vector_switch.cmake")
endif()
file(GLOB_RECURSE files ${DIR}/*.h ${DIR}/*.cc)
list(FILTER files EXCLUDE REGEX "/base/simd\\.h$")
if(NOT files)
  message(FATAL_ERROR "no .h or .cc files under ${DIR}")
endif()
# The macros by which compilers tell the target's instruction sets.
set(target_macros
  "__(SSE[0-9_]*|SSSE3|AVX[0-9A-Z_]*|PCLMUL|x86_64|i386|amd64|aarch64|ARM_NEON)__|_M_X64|_M_IX86")
set(refused 0)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${target_macros}")
      message("${file}:${number}: vector code is switched by "
        "ZARNEX_SIMD_SSE2 of base/simd.h, not by ${CMAKE_MATCH_0}")
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()
if(refused GREATER 0)
  message(FATAL_ERROR "${refused} line(s) test the target by another macro")
endif()
