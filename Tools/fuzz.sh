#!/usr/bin/env bash
# Builds the fuzz targets of Fuzz/ in their own folder and runs each for SECONDS seconds (default 60).
# A target's new inputs collect in FOLDER/corpus/NAME (the seeds in Fuzz/corpus stay as they are); an
# input that fails lands in FOLDER/crashes/NAME: once the fault is mended, add it to
# Fuzz/regressions/NAME, where every test build replays it (the log shows it in Base64 too, for a
# machine that is gone once the run ends). Exits non-zero when any target failed.
#   JOBS         targets run at the same time, and build jobs (default 2)
#   FUZZ_BUILD   the build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/setup.sh

seconds=${1:-60}
jobs=${JOBS:-2}
dir=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")  # absolute: a target may change its folder

# Optimised with line tables, under AddressSanitizer and UndefinedBehaviorSanitizer; only the
# libraries the targets link are built.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" -DVELT_FUZZ=ON -DVELT_SANITIZE=ON -DVELT_TESTS=OFF -DVELT_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$dir" --target velt_fuzzers -- -j "$jobs"

# Leaks are the sanitizer test build's business; here they would stop a run at the first one in a
# library we did not write.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# fuzz NAME: one target for `seconds`; its output goes to FOLDER/NAME.log.
fuzz() {
  local name=$1 work="$dir/corpus/$1" crashes="$dir/crashes/$1/"
  mkdir -p "$work" "$crashes"
  "$dir/Fuzz/${name}_fuzzer" "$work" "$PWD/Fuzz/corpus/$name" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=3072 -max_len=8192 -artifact_prefix="$crashes" -print_final_stats=1 >"$dir/$name.log" 2>&1
}

names=()
for seeds in Fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
failed=0
for ((first = 0; first < ${#names[@]}; first += jobs)); do
  batch=("${names[@]:first:jobs}")
  pids=()
  for name in "${batch[@]}"; do
    echo "=== fuzz $name for ${seconds}s"
    fuzz "$name" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    name=${batch[$i]}
    if wait "${pids[$i]}"; then
      echo "$name: $(grep -E '^stat::number_of_executed_units' "$dir/$name.log" | awk '{print $2}') runs, clean"
    else
      echo "$name: FAILED (input in $dir/crashes/$name/)"
      tail -40 "$dir/$name.log"
      sed -n 's/.*Test unit written to //p' "$dir/$name.log" | while read -r input; do
        echo "$input, Base64: $(base64 -w0 "$input")"
      done
      failed=1
    fi
  done
done
exit "$failed"
