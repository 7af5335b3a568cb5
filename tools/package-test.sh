#!/usr/bin/env bash
# Installs a build tree into a temporary prefix (DESTDIR), validates the desktop entry and the
# AppStream metainfo, builds the .deb and checks its files and its dependencies.
#   tools/package-test.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
id=de.tarnwald.kelvo.quendal
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

files=(
  usr/bin/quendal
  usr/share/quendal/resources/default.sqlite
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/icons/hicolor/32x32/apps/$id.png"
  "usr/share/icons/hicolor/128x128/apps/$id.png"
  "usr/share/icons/hicolor/256x256/apps/$id.png"
)

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
for f in "${files[@]}"; do [ -f "$work/root/$f" ] || fail "cmake --install left out /$f"; done
[ -x "$work/root/usr/bin/quendal" ] || fail "the installed program is not executable"
for size in 32 128 256; do
  got=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
desktop-file-validate "$work/root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb="$work/deb/quendal_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/deb")"
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in "${files[@]}"; do grep -qx "./$f" <<<"$listing" || fail "the package lacks /$f"; done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libc6; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
# What apt would do with it here: install it, with every dependency resolvable.
apt-get install --simulate -qq "$deb" 2>&1 | grep -q '^Inst quendal ' || fail "apt-get cannot install $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\):/\1:/p'
echo "package-test: ok, $(basename "$deb") ($(grep -c . <<<"$listing") entries)"
