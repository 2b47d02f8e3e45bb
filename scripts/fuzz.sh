#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, replays each target's seed corpus
# (fuzz/corpus/<target>) and then fuzzes it for FUZZ_SECONDS (default 30) from there.
# FUZZ_SECONDS=0 only replays the seeds. FUZZ_TARGETS="fuzz_a fuzz_b" runs only those.
# Every target runs even when one fails; the script fails when any did, with the
# failing input kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
# shellcheck source=scripts/packages.sh
source scripts/packages.sh
install_missing_packages "${build_packages[@]}" "${fuzz_packages[@]}"

# Optimised, with the sanitizers: a debug build spends much of its time in checks
# that find nothing more.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVANTOR_FUZZ=ON >/dev/null
targets="${FUZZ_TARGETS:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')}"
# shellcheck disable=SC2086
cmake --build build-fuzz -j"$(nproc)" --target $targets

mkdir -p build-fuzz/artifacts build-fuzz/logs
failed=()
# Runs one target with its log kept; on failure shows the log's end (the input and
# the stack) and counts the target as failed.
run_target() {
  local target=$1 log="build-fuzz/logs/$1.log"
  shift
  if "build-fuzz/fuzz/$target" -artifact_prefix="build-fuzz/artifacts/$target-" "$@" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" | tail -1 || true
    return 0
  fi
  tail -40 "$log"
  echo "FAILED: $target (log $log)"
  failed+=("$target")
  return 1
}
for target in $targets; do
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$target" ] && cp -r "fuzz/corpus/$target/." "$corpus/"
  echo "== $target: its corpus"
  run_target "$target" -runs=0 "$corpus" || continue
  if [ "$seconds" != 0 ]; then
    echo "== $target: $seconds s"
    run_target "$target" -max_total_time="$seconds" "$corpus" || continue
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
  exit 1
fi
