#!/usr/bin/env bash
# The main job, on a fresh Debian 12 machine as root: installs what is needed, builds velt-engine and
# velt-drive, then renders a short generated clip through a chain of real zam CLAP plug-ins inside the
# engine, over descriptor 3 and the shared audio block, into out.wav, and prints the levels.
#   VELT_BUILD_DIR  build folder (default: build)   JOBS  parallel build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/setup.sh

build=${VELT_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target velt-engine velt-drive -- -j "${JOBS:-$(nproc)}"

# Stereo (2-in/2-out) zam plug-ins: compressor, multiband compressor, maximizer. Their default
# thresholds sit at 0 dB, so the compressor and the maximizer are set to act on the clip.
clap=third_party/trixie/root/usr/lib/clap
"$build/Tools/velt-drive/velt-drive" render --out out.wav --seconds 4 --rate 48000 --period 128 \
  --plugin "$clap/ZamCompX2.clap" --set 1:Threshold=-24 --set 1:Ratio=6 \
  --plugin "$clap/ZaMultiCompX2.clap" \
  --plugin "$clap/ZaMaximX2.clap" --set 3:Threshold=-6 --set "3:Output Ceiling=-1"
echo "wrote $(pwd)/out.wav"
