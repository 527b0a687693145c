#!/usr/bin/env bash
# Sets up a Debian machine for quillanth: installs the Debian packages the build needs that
# are not installed yet (nothing is downloaded when all are there), then configures and
# builds into build/.
#
#   ./setup.sh              install what is missing, configure and build
#   ./setup.sh --deps-only  only install what is missing
#   --fuzz                  (with either) also install clang and its libFuzzer runtime, which
#                           the fuzz targets under tests/fuzz/ are built with
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"

deps_only=0
fuzz=0
for arg in "$@"; do
  case "$arg" in
    --deps-only) deps_only=1 ;;
    --fuzz) fuzz=1 ;;
    *)
      echo "usage: ./setup.sh [--deps-only] [--fuzz]" >&2
      exit 2
      ;;
  esac
done

packages=(
  build-essential
  cmake
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libsqlite3-dev
  zlib1g-dev
  liblua5.4-dev
  libedit-dev
)
if ((fuzz)); then
  packages+=(clang libclang-rt-14-dev)
fi

is_installed() {
  local status
  status=$(dpkg -s "$1" 2>/dev/null) || return 1
  [[ $status == *"Status: install ok installed"* ]]
}

missing=()
for package in "${packages[@]}"; do
  if ! is_installed "$package"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: need root (or sudo) to install: ${missing[*]}" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y "${missing[@]}"
else
  echo "setup: every package the build needs is installed"
fi

if ((deps_only)); then
  exit 0
fi
cmake -S . -B build && cmake --build build -j "$(nproc)"
