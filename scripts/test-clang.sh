#!/usr/bin/env bash
# Builds everything with clang, warnings as errors, and runs clang-tidy with the checks of
# .clang-tidy on the C++ files changed since main (or since TIDY_BASE; on main itself, those of
# the last commit). Tidy's findings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-clang
cmake --preset clang >/dev/null
cmake --build --preset clang

base="${TIDY_BASE:-}"
if [[ -z "$base" ]]; then
  base="$(git merge-base HEAD main 2>/dev/null || true)"
  if [[ -z "$base" || "$base" == "$(git rev-parse HEAD)" ]]; then
    base="$(git rev-parse --verify --quiet HEAD~1 || true)"
  fi
fi
# A shallow CI clone holds neither main nor the commit before: fetch one more commit, and
# never let tidy pass there without having run.
if [[ -z "$base" && "${CI:-}" == "true" ]]; then
  if [[ "$(git rev-parse --is-shallow-repository)" == "true" ]]; then
    git fetch --quiet --deepen=1 || true
  fi
  base="$(git rev-parse --verify --quiet HEAD~1 || true)"
  if [[ -z "$base" ]]; then
    echo "clang-tidy: no earlier commit to compare with; set TIDY_BASE or fetch more history" >&2
    exit 1
  fi
fi
if [[ -z "$base" ]]; then
  echo "clang-tidy: no earlier commit to compare with"
  exit 0
fi
mapfile -t sources < <(git diff --name-only --diff-filter=AMR "$base" HEAD -- 'src/*.cpp' 'tests/*.cpp' 'fuzz/*.cpp')
mapfile -t headers < <(git diff --name-only --diff-filter=AMR "$base" HEAD -- 'src/*.h' 'tests/*.h')
if [[ ${#sources[@]} -eq 0 ]]; then
  echo "clang-tidy: no C++ file changed since $base"
  exit 0
fi
# Findings in a header count only where the header itself changed.
filter='^$'
if [[ ${#headers[@]} -gt 0 ]]; then
  filter="$(printf '%s|' "${headers[@]}" | sed 's/[.]/[.]/g; s/|$//')"
fi
echo "clang-tidy on ${#sources[@]} files changed since $(git rev-parse --short "$base")"
# Checks the code does not follow are left out: it does not brace single statements, and Qt's
# slots can be neither static nor merged with the access specifier before them.
checks=-readability-braces-around-statements
checks+=,-readability-convert-member-functions-to-static
checks+=,-readability-redundant-access-specifiers
# The Qt code leaves out three more, for the Qt code alone:
# the analyzer takes the slot object Qt frees itself (QTimer::singleShot, invokeMethod with a
# functor) for a leak;
qt_checks=$checks,-clang-analyzer-cplusplus.NewDeleteLeaks
# a window's handlers change the window through its widgets, so they are not const in meaning;
qt_checks+=,-readability-make-member-function-const
# the analyzer does not see that QVERIFY(p != nullptr) returns from the test when p is null,
# and takes p as possibly null after it.
qt_checks+=,-clang-analyzer-core.CallAndMessage
plain=()
qt=()
for file in "${sources[@]}"; do
  case "$file" in
    src/ui/* | src/app/* | tests/ui/* | fuzz/fuzz_rich_text.cpp) qt+=("$file") ;;
    *) plain+=("$file") ;;
  esac
done
# Two files at a time, one per core.
tidy() {
  local with="$1"
  shift
  [[ $# -eq 0 ]] && return 0
  printf '%s\0' "$@" | xargs -0 -n 1 -P 2 clang-tidy -p build-clang --quiet --checks="$with" \
    --warnings-as-errors='*' --header-filter="$filter"
}
tidy "$checks" "${plain[@]}"
tidy "$qt_checks" "${qt[@]}"
