#!/usr/bin/env bash
# Installs what building and running pixshell need, from Debian's packages;
# with --tests also what testing, benchmarking, checking the package, the
# format check and the fuzzers (clang's libFuzzer) need.
# Safe to run again: it installs only what is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config lld
  libsdl2-dev libncurses-dev libpng-dev zlib1g-dev libvterm-dev
  libx11-dev
  console-setup-linux
)
if [ "${1:-}" = --tests ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev ncurses-term
    xvfb xauth xdotool x11-apps imagemagick tmux xsel
    file lintian desktop-file-utils man-db
    gifsicle clang clang-format parallel gnuplot-nox unzip
    vim-tiny less procps
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  [ "${PIXSHELL_APT_UPDATED:-}" = 1 ] || $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
