#!/usr/bin/env bash
# The hardening stages of CI, run by scripts/test.sh after the normal build
# and test run:
#   1. the whole test suite, unit and command-line, built by clang++ with
#      AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/); the
#      build treats warnings as errors, so the tree stays free of clang's
#      warnings as the normal build keeps it free of g++'s;
#   2. each fuzz target for a bounded time on a copy of its corpus
#      (build-fuzz/, clang++ and libFuzzer);
#   3. the command line under valgrind's memcheck (the binary of
#      build-test/, which scripts/test.sh has just built);
#   4. the tool built by clang++ with ThreadSanitizer (build-tsan/), run by
#      the bulk-mode tests of build-test/: bulk mode on several threads,
#      its report and progress line.
#
#   scripts/hardening.sh [FUZZ_SECONDS]     (default 60 per target)
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${1:-60}
jobs=$(nproc)

stage_start=$SECONDS
stage() {
  echo
  echo "== $1"
  stage_start=$SECONDS
}
stage_done() { echo "== done in $((SECONDS - stage_start)) s"; }

stage "Sanitizer build (ASan + UBSan) and the whole test suite"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNEX_SANITIZE=ON \
  -DZARNEX_WERROR=ON -DZARNEX_BUILD_BENCH=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-asan -j"$jobs"
# Leaks count as errors; every UBSan report stops the process (the build uses
# -fno-sanitize-recover=all). The children that the command-line tests spawn
# inherit these settings.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks of the system's fontconfig (see the file) are not counted, and not
# listed: the tests compare standard error.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0
# Consumers built against the installed (instrumented) library are not
# sanitizer builds: that test runs in the normal build only, as do the
# Python and Node.js packages and the PHP and Java examples (an interpreter
# cannot load an instrumented library: the sanitizer's runtime must come
# first in the process).
ctest --test-dir build-asan --output-on-failure -j"$jobs" \
  -E '^(Install\.Consumers|Php\.Example|Java\.Example)$'
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
stage_done

stage "Fuzz targets, ${fuzz_seconds} s each"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZARNEX_BUILD_FUZZ=ON -DZARNEX_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target zarnex_fuzzers
fuzz/run.sh -t "$fuzz_seconds" build-fuzz decode encode sequence round_trip \
  strict check stamp content
stage_done

stage "Command line under valgrind"
scripts/valgrind-cli.sh build-test/zarnex
stage_done

stage "ThreadSanitizer build of the tool and the bulk-mode tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNEX_SANITIZE_THREAD=ON \
  -DZARNEX_WERROR=ON -DZARNEX_BUILD_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-tsan -j"$jobs" --target zarnex
# The threads live in the tool, so the tests of the normal build run the
# instrumented tool (ZARNEX_TEST_TOOL). A race report fails its run: the
# tool then exits with 66 and its report lands in the standard error that
# the tests compare.
ZARNEX_TEST_TOOL="$PWD/build-tsan/zarnex" TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
  build-test/zarnex_tests \
  --gtest_filter='BulkThreads.*:BulkReport.*:BulkProgress.*:BulkMode.*:DocumentFiles.*:KeepLines.*'
stage_done
