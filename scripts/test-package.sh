#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it: unpacked into a temporary
# folder, the solver runs on an example, the window program names its help folder inside the
# unpacked tree, and the desktop entry, the file type and the AppStream data are valid.
# The package is left in build/ for `apt-get install ./build/salesman_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-package
preset=default
[[ "${CI:-}" == "true" ]] && preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
rm -f build/salesman_*.deb
(cd build && cpack -G DEB)
debs=(build/salesman_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { echo "expected one package, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"

fail() { echo "test-package: $*" >&2; exit 1; }

# Dependencies come from the programs themselves.
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no Qt in Depends"

# The solver runs from the unpacked tree on an installed example: 1, 3, 2 at 47.
out=$("$root/usr/bin/salesman-solve" "$root/usr/share/doc/salesman/examples/worked-example.dzk")
[[ "$(tail -n 1 <<<"$out" | tr -d '\r')" == "47" ]] || fail "unexpected solution: $out"
"$root/usr/bin/salesman-solve" --version | grep -q '^salesman-solve [0-9]' || fail "solver --version"
"$root/usr/bin/salesman" --version | grep -q '^salesman [0-9]' || fail "salesman --version"

# The window program looks for its help beside itself, wherever the tree lies.
"$root/usr/bin/salesman" --help | grep -qF "$root/usr/share/salesman" ||
  fail "salesman --help names another help folder"
for f in help About; do
  [[ -s "$root/usr/share/salesman/$f" ]] || fail "missing $f"
done
for page in salesman salesman-solve; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.TH' || fail "manual page $page"
done

# Desktop entry, file type and AppStream data.
desktop=$root/usr/share/applications/org.salesman.Salesman.desktop
desktop-file-validate "$desktop"
grep -qx 'MimeType=application/x-salesman-task;' "$desktop" || fail "desktop entry takes no task files"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.salesman.Salesman.metainfo.xml"
mkdir -p "$tmp/mime/packages"
cp "$root/usr/share/mime/packages/salesman.xml" "$tmp/mime/packages/"
XDG_DATA_DIRS="$tmp" update-mime-database "$tmp/mime"
grep -q '^[0-9]*:application/x-salesman-task:\*\.dzk$' "$tmp/mime/globs2" || fail "*.dzk not registered"
for icon in scalable/apps/salesman.svg 48x48/apps/salesman.png \
  48x48/mimetypes/application-x-salesman-task.png; do
  [[ -s "$root/usr/share/icons/hicolor/$icon" ]] || fail "no icon $icon"
done
file "$root/usr/share/icons/hicolor/48x48/apps/salesman.png" | grep -q 'PNG image data, 48 x 48' ||
  fail "the 48 x 48 menu icon is not a 48 x 48 picture"
[[ -f "$root/usr/share/icons/hicolor/scalable/mimetypes/application-x-salesman-task.svg" ]] ||
  fail "no task file icon"

echo "test-package: $deb is fine"
