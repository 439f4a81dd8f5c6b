#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libqt6svg6
  # The linear programme of the exact search (COIN-OR CLP).
  coinor-libclp-dev
  fonts-dejavu-core
  # Window tests that need a window manager run under these (tests/ui/with-window-manager.sh).
  xvfb openbox
)
for option in "$@"; do
  case "$option" in
    --with-screen) packages+=(xvfb xauth imagemagick python3 libxtst6 libx11-6 openbox xdotool x11-utils) ;;
    # Building and checking the Debian package (scripts/test-package.sh).
    --with-package) packages+=(dpkg-dev file desktop-file-utils appstream shared-mime-info) ;;
    # The clang build, clang-tidy and the libFuzzer targets (scripts/test-clang.sh,
    # scripts/test-fuzz.sh).
    --with-clang) packages+=(clang clang-tidy libclang-rt-14-dev) ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
