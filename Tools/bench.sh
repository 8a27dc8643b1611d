#!/usr/bin/env bash
# The engine benchmarks (and the other benchmarks of the tree), built in Release and run one after the
# other; each prints its figures. Needs the same set-up as the tests (done here too).
#   VELT_BENCH_BUILD_DIR  build folder (default: build-bench)   JOBS  parallel build jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/setup.sh

build=${VELT_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELT_TESTS=OFF -DVELT_BENCHMARKS=ON -DVELT_SANITIZE=OFF >/dev/null
targets=$(cmake --build "$build" --target help | sed -n 's/^\(bench_[A-Za-z0-9_]*\):.*/\1/p' | grep -v '_partner$' | sort)
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -- -j "${JOBS:-2}"

failed=()
for target in $targets; do
  exe=$(find "$build/Benchmarks" -type f -name "$target" -perm -u+x | head -n 1)
  echo
  echo "=== $target"
  # The editor benchmark needs an X display; without one it runs on a virtual one.
  if [ "$target" = bench_editor_open ] && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a "$exe" || failed+=("$target")
  else
    "$exe" || failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo
  echo "failed: ${failed[*]}"
  exit 1
fi
