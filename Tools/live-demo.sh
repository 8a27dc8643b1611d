#!/usr/bin/env bash
# Velt live on a machine without a sound card: a private JACK server on the dummy driver, a test player
# playing a generated clip, Velt with the demo's chain (three zam plug-ins) on the player, a test
# recorder on Velt's outputs for a few seconds; prints the levels in and out and Velt's diagnostics,
# then stops everything it started. Sets itself up on a fresh Debian 12 machine as root, as demo.sh does.
#   VELT_BUILD_DIR  build folder (default: build)   JOBS  parallel build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/setup.sh
build=${VELT_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Velt velt-engine velt-drive velt-test-player velt-test-recorder -- -j "${JOBS:-$(nproc)}" >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  # The clients first, the server last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
export JACK_DEFAULT_SERVER="velt-demo-$$" JACK_NO_AUDIO_RESERVATION=1 XDG_DATA_HOME="$work/data"
wait_for() {  # FILE TEXT
  for _ in $(seq 300); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "gave up waiting for \"$2\" in $1" >&2
  return 1
}

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

drive="$build/Tools/velt-drive/velt-drive"
"$drive" render --seconds 4 --bits float --out "$work/clip.wav" >/dev/null
clap="$PWD/third_party/trixie/root/usr/lib/clap"
cat >"$work/chains.json" <<EOF
{"chains": [{"input": "player", "output": "All Outputs", "plugins": [
  {"path": "$clap/ZamCompX2.clap", "settings": {"Threshold": "-24", "Ratio": "6"}},
  {"path": "$clap/ZaMultiCompX2.clap"},
  {"path": "$clap/ZaMaximX2.clap", "settings": {"Threshold": "-6", "Output Ceiling": "-1"}}]}]}
EOF

"$build/Tests/app/velt-test-player" player "$work/clip.wav" system:playback_1 system:playback_2 >"$work/player.out" &
player=$!
pids+=("$player")
wait_for "$work/player.out" ready
"$build/Velt.app/Contents/MacOS/Velt" --chains "$work/chains.json" 2>"$work/velt.log" &
velt=$!
pids+=("$velt")
wait_for "$work/velt.log" "state: Processing"
"$build/Tests/app/velt-test-recorder" recorder "$work/recording.wav" 5 "Velt:Output L" "Velt:Output R" >"$work/recorder.out" &
recorder=$!
wait_for "$work/recorder.out" ready
kill -USR1 "$player"
wait "$recorder"
kill -TERM "$velt"
wait "$velt" || true

level() { "$drive" render --in "$1" --bits float --out "$work/level.wav" | sed -n 's/^input: *//p'; }
echo "in  (the player):      $(level "$work/clip.wav")"
echo "out (Velt's outputs):  $(level "$work/recording.wav")"
echo "Velt said:"
sed 's/^/  /' "$work/velt.log"
