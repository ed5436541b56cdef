#!/usr/bin/env bash
# Installs what a Debian 12 machine is missing, builds Albumora and then either
# starts it ("run") or runs every test ("test"). Safe to run again: it installs
# nothing that is already there and rebuilds only what changed.
set -euo pipefail

mode=${1:-run}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libexif-dev libpolyclipping-dev
  libopencv-dev opencv-data libcurl4-openssl-dev libssl-dev ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev imagemagick poppler-utils
  fonts-liberation2 fonts-dejavu-core bindfs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
case "$mode" in
  run)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DALBUMORA_TESTS=OFF -DALBUMORA_BENCH=OFF >/dev/null
    # Only what runs: the program, its converter and the frames and templates
    # it ships; no tests, fuzz replays or developer tools.
    echo "Building Albumora (the first build takes several minutes) ..."
    cmake --build build -j "$jobs" --target albumora albPSDConverter albumora_default_data
    exec ./build/app/albumora
    ;;
  test)
    # Tests build with AddressSanitizer and UBSan so that a bad read shows as a failure.
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DALBUMORA_SANITIZE=ON \
      -DALBUMORA_BENCH=OFF >/dev/null
    cmake --build build-test -j "$jobs"
    # A sanitized program cannot start within an address-space limit, so the
    # converter's low-memory test runs a plain converter: only that target of
    # the release build "run" uses (shared with it, so neither builds it twice).
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DALBUMORA_TESTS=OFF -DALBUMORA_BENCH=OFF >/dev/null
    cmake --build build -j "$jobs" --target albPSDConverter
    export ALBUMORA_PLAIN_PSD_CONVERTER="$top/build/app/albPSDConverter"
    cd build-test
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest -j "$jobs" --output-on-failure --timeout 600
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
