#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) into build-bench and runs them.
#
#   bench/run_benchmarks.sh [-j BUILD_JOBS] [NAME...] [-- BENCHMARK_ARGS...]
#
# NAME is a program such as jpeg (or bench_jpeg); without names every bench_*
# program runs. Arguments after "--" go to each program (for example
# --benchmark_filter=Decode or --benchmark_repetitions=3).
set -u -o pipefail

jobs=4
while getopts "j:h" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    *) sed -n '2,9p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("${1#bench_}")
  shift
done
[ "${1:-}" = "--" ] && shift
extra=("$@")

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DALBUMORA_SANITIZE=OFF -DALBUMORA_FUZZ=OFF -DALBUMORA_TESTS=OFF -DALBUMORA_BENCH=ON >/dev/null || exit 1

if [ ${#names[@]} -eq 0 ]; then
  for src in "$root"/bench/*_bench.cpp; do names+=("$(basename "$src" _bench.cpp)"); done
fi
targets=()
for n in "${names[@]}"; do targets+=("bench_$n"); done
ninja -C "$build" -j "$jobs" -k 0 "${targets[@]}"
status=$?

for n in "${names[@]}"; do
  exe="$build/bench/bench_$n"
  if [ ! -x "$exe" ]; then
    echo "=== bench_$n: NOT BUILT"
    status=1
    continue
  fi
  echo "=== bench_$n"
  QT_QPA_PLATFORM=offscreen "$exe" "${extra[@]}" || status=1
done
exit $status
