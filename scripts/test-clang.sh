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
if [[ -z "$base" ]]; then
  echo "clang-tidy: no earlier commit to compare with"
  exit 0
fi
mapfile -t sources < <(git diff --name-only --diff-filter=AMR "$base" HEAD -- 'src/*.cpp' 'tests/*.cpp')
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
# Two files at a time, one per core.
printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P 2 clang-tidy -p build-clang --quiet \
  --checks=-readability-braces-around-statements,-readability-convert-member-functions-to-static,-readability-redundant-access-specifiers \
  --warnings-as-errors='*' --header-filter="$filter"
