#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for a
# while on a copy of its seed corpus.
#
#   fuzz/run_fuzzers.sh [-t SECONDS] [-j BUILD_JOBS] [NAME...]
#
# NAME is a target such as image_jpeg (or fuzz_image_jpeg); without names every
# fuzz_* program runs. SECONDS (default 30) is the time each target gets.
# New inputs go to build-fuzz/corpus/NAME, crashes to build-fuzz/artifacts/.
# fuzz/NAME_fuzz.flags, where there is one, holds more libFuzzer flags for
# that target, one a line ("#" starts a comment line).
# The exit status is non-zero when a target failed to build or found a crash.
set -u -o pipefail

seconds=30
jobs=4
while getopts "t:j:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DALBUMORA_FUZZ=ON -DALBUMORA_TESTS=OFF -DALBUMORA_BENCH=OFF >/dev/null || exit 1

names=()
if [ $# -gt 0 ]; then
  for n in "$@"; do names+=("${n#fuzz_}"); done
else
  for src in "$root"/fuzz/*_fuzz.cpp; do
    base=$(basename "$src" _fuzz.cpp)
    names+=("$base")
  done
fi

targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
# Keep going past a target that does not build, so the others still run.
ninja -C "$build" -j "$jobs" -k 0 "${targets[@]}"
build_status=$?

status=0
[ $build_status -ne 0 ] && status=1
mkdir -p "$build/artifacts"
summary=()
for n in "${names[@]}"; do
  exe="$build/fuzz/fuzz_$n"
  if [ ! -x "$exe" ]; then
    summary+=("$n: NOT BUILT")
    status=1
    continue
  fi
  work="$build/corpus/$n"
  mkdir -p "$work"
  seeds="$root/fuzz/corpus/$n"
  echo "=== fuzz_$n for ${seconds}s"
  args=()
  if [ -f "$root/fuzz/${n}_fuzz.flags" ]; then
    mapfile -t args < <(grep -v -e '^#' -e '^[[:space:]]*$' "$root/fuzz/${n}_fuzz.flags")
  fi
  args+=("$work")
  [ -d "$seeds" ] && args+=("$seeds")
  QT_QPA_PLATFORM=offscreen "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -artifact_prefix="$build/artifacts/$n-" -print_final_stats=1 "${args[@]}" 2>&1 | tail -n 25
  rc=$?
  if [ $rc -ne 0 ]; then
    summary+=("$n: FAILED (exit $rc, see $build/artifacts)")
    status=1
  else
    summary+=("$n: ok")
  fi
done

echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
