#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libssl-dev libgtest-dev libgmock-dev
          libbenchmark-dev zlib1g-dev
          # The tests of the SDL backend on a real window system: an X server of their own, a window
          # manager, and the X extension that gives them a keyboard.
          xvfb openbox libxtst-dev
          # MIDI music: the synthesiser and its default General MIDI sound font.
          libfluidsynth-dev timgm6mb-soundfont
          # The MPEG intro movie: read, decode, convert picture and sound.
          libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
          # The fuzz targets: clang with its fuzzer and sanitizer runtimes.
          clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
