#!/usr/bin/env bash
# The command race test under ThreadSanitizer: periods on one thread while the main thread adds,
# removes, reorders, bypasses and reroutes slots, sets parameters, saves and restores state, and
# prepares again. Only the race test, the engine and the test plug-ins it loads are built, into
# build-tsan/. Exits non-zero when the build fails or a race is reported. Arguments go to the test
# (`--gtest_repeat=20` runs it twenty times; a run takes a few seconds).
#   JOBS  build jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/setup.sh
jobs=${JOBS:-2}
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

tsan_targets=(engine_race_test velt-engine velt_test_clap_plugins vst3_test_test_effect)
cmake -S . -B build-tsan -G Ninja "${launcher[@]}" -DVELT_THREAD_SANITIZE=ON -DVELT_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build build-tsan --target "${tsan_targets[@]}" -- -j "$jobs"
TSAN_OPTIONS="suppressions=$PWD/Tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
  build-tsan/Tests/engine/engine_race_test "$@"
