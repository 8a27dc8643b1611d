#!/usr/bin/env bash
# The tests, on a fresh Debian 12 machine as root: installs what is needed, builds and runs every test,
# then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test there too.
# Both builds replay the fuzz targets' seeds and regressions as tests; Tools/fuzz.sh fuzzes, and
# Tools/race.sh runs the command race test under ThreadSanitizer.
# Exits non-zero when anything fails.
#   JOBS  parallel build and test jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/setup.sh

jobs=${JOBS:-2}
# Editor tests need an X display; give them a virtual one when there is none.
display=()
if [ -z "${DISPLAY:-}" ]; then display=(xvfb-run -a); fi

# A compiler cache, where the machine has one, makes rebuilding unchanged sources cheap; paths are
# taken relative to the checkout so that another clone of the same sources shares it.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

summaries=()
failed=0

# build_and_test NAME DIR CMAKE-OPTIONS...
build_and_test() {
  local name=$1 dir=$2; shift 2
  echo "=== $name: configure and build ($dir)"
  if ! cmake -S . -B "$dir" -G Ninja -DVELT_BENCHMARKS=OFF "${launcher[@]}" "$@" >/dev/null || ! cmake --build "$dir" -- -j "$jobs"; then
    summaries+=("$name: BUILD FAILED")
    failed=1
    return
  fi
  echo "=== $name: ctest"
  local log="$dir/ctest.log" status=0
  "${display[@]}" ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 600 2>&1 \
    | tee "$log" || status=$?  # pipefail: ctest's own status
  [ "$status" -eq 0 ] || failed=1
  local summary
  summary=$(grep -E 'tests passed|tests failed|Total Test time' "$log" | tr '\n' ' ' || true)
  summaries+=("$name: ${summary:-no ctest summary (see $log)}")
}

# Optimised, without debug information: the same code as RelWithDebInfo, built about a third faster.
build_and_test "tests" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"

# Under the sanitizers. Leak detection stays on for our code; the plug-ins we load but did not write
# (the zam plug-ins and the libraries they pull in) are covered by Tools/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
LSAN_OPTIONS="suppressions=$PWD/Tools/lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Line tables (-g1) are all the sanitizers need for file:line in their reports.
build_and_test "tests under ASan+UBSan" build-asan -DCMAKE_BUILD_TYPE=Debug -DVELT_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1"

echo
echo "=== summary"
for line in "${summaries[@]}"; do echo "$line"; done
exit "$failed"
