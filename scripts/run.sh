#!/usr/bin/env bash
# Builds the program and starts it in the build folder, where its "help" and "About" files lie.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target salesman
cd build/bin
exec ./salesman
