#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for FUZZ_SECONDS (60 by default) on its seed corpus in fuzz/corpus. Inputs that fail
# are kept in build-fuzz/artifacts. A longer run: see the README's development section.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-clang
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seconds="${FUZZ_SECONDS:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$PWD/build-fuzz/artifacts"
mkdir -p "$artifacts"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-suppressions.txt"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for target in task_file tsplib rich_text integer_text search; do
  program="build-fuzz/bin/fuzz_$target"
  [[ -x "$program" ]] || { echo "fuzz_$target was not built"; failed+=("$target"); continue; }
  # New inputs go to a scratch folder; the corpus in the repository is only read.
  mkdir -p "$work/$target"
  log="$work/$target.log"
  echo "== fuzz_$target, ${seconds} s"
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E "DONE|stat::number_of_executed_units" "$log" || true
  else
    tail -n 60 "$log"
    failed+=("$target")
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "Fuzz targets that failed: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
