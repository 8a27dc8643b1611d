#!/usr/bin/env bash
# Installs everything the build, the demo and the tests need on a fresh Debian 12 machine (as root).
# Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libglib2.0-dev nlohmann-json3-dev libplist-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev fonts-inter-variable adwaita-icon-theme libxtst-dev
  libx11-dev  # the Audio Unit test components' X11 editor view
  dpf-source
  # the fuzz targets (Tools/fuzz.sh): gcc builds them, libFuzzer's engine and main come from here
  libfuzzer-14-dev
  # runtime needs of the real plug-ins unpacked below
  libzita-convolver4 libsamplerate0 libx11-6 libxext6 libxrandr2 libxcursor1 libgl1 libdbus-1-3
  libgl1-mesa-dri
  xvfb xauth x11-utils
  # the Velt app's live audio: libjack to build, jackd2's dummy driver in the tests
  libjack-jackd2-dev jackd2
  # a compiler cache: rebuilding unchanged sources in another clone costs nothing
  ccache
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm usually come with the machine; Debian's own are the fallback.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Real plug-ins and the VST3 interface headers from Debian's newer release, unpacked locally.
Tools/fetch-trixie-packages.sh third_party/trixie zam-plugins libvst3sdk-dev

# The official MCP client that the velt-mcp tests drive, from npm (skipped when node_modules is current).
client=Tests/mcp/client
if [ ! -d "$client/node_modules" ] || [ "$client/package-lock.json" -nt "$client/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$client" --no-audit --no-fund --loglevel=error >/dev/null
fi
