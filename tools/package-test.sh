#!/usr/bin/env bash
# Installs a build tree into a temporary prefix (DESTDIR) and checks it, then builds the .deb twice
# and checks it as Debian would: the same bytes both times, lintian without errors (and only the
# warnings the README explains), a copyright file that names every component the web bundle is
# made of, hardening, no path of this checkout, and dependencies this system can satisfy.
#   tools/package-test.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$(cd "${1:-build}" && pwd)
id=de.tarnwald.kelvo.quendal
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

sizes=(32 48 64 128 256)
files=(
  usr/bin/quendal
  usr/share/quendal/resources/default.sqlite
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/man/man1/quendal.1.gz
  usr/share/doc/quendal/copyright
  usr/share/doc/quendal/changelog.gz
)
for size in "${sizes[@]}"; do files+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done

root=$work/root
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
for f in "${files[@]}"; do [ -f "$root/$f" ] || fail "cmake --install left out /$f"; done
[ -x "$root/usr/bin/quendal" ] || fail "the installed program is not executable"
for size in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
desktop="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$desktop"
grep -qx "StartupWMClass=$id" "$desktop" || fail "the desktop entry's StartupWMClass is not $id"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml"
man_warnings=$(man --warnings -l "$root/usr/share/man/man1/quendal.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page has errors: $man_warnings"

# The options print and end: no display, and nothing written into the home folder.
home=$work/home
mkdir "$home"
run() { env -i HOME="$home" PATH=/usr/bin:/bin "$root/usr/bin/quendal" "$@"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ "$(run --version)" = "quendal $version" ] || fail "--version printed: $(run --version)"
grep -q -- '--version' <<<"$(run --help)" || fail "--help does not name --version"
code=0; run --no-such-option 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "an unknown option ended with $code, not 2"
[ -z "$(ls -A "$home")" ] || fail "the options wrote into the home folder: $(ls -A "$home")"

# Two packs of the same tree: the same bytes.
for n in 1 2; do (cd "$build" && cpack -G DEB -B "$work/deb$n" >/dev/null); done
name="quendal_${version}_$(dpkg --print-architecture).deb"
deb=$work/deb1/$name
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/deb1")"
cmp -s "$deb" "$work/deb2/$name" || fail "two packs of the same tree differ"
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in "${files[@]}"; do grep -qx "./$f" <<<"$listing" || fail "the package lacks /$f"; done

# lintian: no error; each warning that remains is explained in the README under its tag.
lintian --pedantic "$deb" >"$work/lintian" 2>&1 || true
grep -E '^E: ' "$work/lintian" && fail "lintian reports errors"
while read -r tag; do
  grep -q "\`$tag\`" README.md || fail "lintian warns $tag, and the README does not explain it"
done < <(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian" | sort -u)

unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
program=$unpacked/usr/bin/quendal
# Built with Debian's hardening flags: full RELRO with immediate binding, PIE, fortified calls,
# stack protector.
elf=$(readelf -lhdW --dyn-syms "$program")
grep -q GNU_RELRO <<<"$elf" || fail "the program has no RELRO segment"
grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$elf" || fail "the program is not bound immediately"
grep -q 'Type: *DYN ' <<<"$elf" || fail "the program is not position-independent"
grep -q '__[a-z]*_chk@' <<<"$elf" || fail "the program calls no fortified function"
grep -q '__stack_chk_fail@' <<<"$elf" || fail "the program has no stack protector"

# No path of this checkout or build tree: not in the files, not in the web assets compiled in.
for dir in "$src" "$build"; do
  hits=$(grep -rlaF "$dir" "$unpacked" "$build/web-dist" || true)
  [ -z "$hits" ] || fail "$dir is named in: $hits"
done

# The copyright file names every package whose code the source maps show, whose font files or
# icons the style sheets use, and the SQLite the program carries.
copyright=$unpacked/usr/share/doc/quendal/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" || fail "copyright is not machine-readable"
named() { grep -qxF "Files: $1/*" "$copyright" || fail "copyright does not name $1"; }
named node_modules/better-sqlite3/deps/sqlite3
assets=$build/web-dist/_app
maps=$(cat "$assets"/*.map | grep -o '"sources":\[[^]]*\]' | grep -o 'node_modules/[^"]*' |
       sed -E 's#^(.*node_modules/(@[^/]+/)?[^/]+)/.*#\1#' | sort -u)
[ -n "$maps" ] || fail "no package in the source maps of $assets"
while read -r pkg; do named "$pkg"; done <<<"$maps"
for font in "$assets"/*.woff2 "$assets"/*.ttf; do
  [ -e "$font" ] || continue
  base=$(basename "$font"); family=${base%%-latin*}
  grep -Eq "^Files: node_modules/@fontsource(-variable)?/$family/\*" "$copyright" || fail "copyright does not name the font $base"
done
css=$(cat "$assets"/*.css)
for set in node_modules/@iconify-json/*; do
  if grep -qF ".i-$(basename "$set")-" <<<"$css"; then named "$set"; fi
done

# What installing needs, without asking apt (which may be busy, or hold this version already):
# each dependency, or one of its alternatives, is installed here in a version that satisfies it.
satisfied() {
  local want=$1 pkg op ver have
  pkg=${want%% *}; pkg=${pkg%%:*}
  have=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$pkg" 2>/dev/null) || return 1
  [ "${have%% *}" = installed ] || return 1
  [[ $want =~ \(([<>=]+)\ ([^\)]+)\) ]] || return 0
  op=${BASH_REMATCH[1]}; ver=${BASH_REMATCH[2]}
  case $op in '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;; esac
  dpkg --compare-versions "${have#* }" "$op" "$ver"
}
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libc6; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
IFS=',' read -ra wanted <<<"$depends"
for dep in "${wanted[@]}"; do
  ok=
  IFS='|' read -ra alternatives <<<"$dep"
  for alt in "${alternatives[@]}"; do
    alt=$(sed 's/^ *//; s/ *$//' <<<"$alt")
    if satisfied "$alt"; then ok=1; break; fi
  done
  [ -n "$ok" ] || fail "nothing here satisfies the dependency \"$(sed 's/^ *//' <<<"$dep")\""
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "xdg-utils, ca-certificates" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Section\|Depends\|Recommends\):/\1:/p'
sed -n 's/^\([WI]\): [^:]*: /lintian \1: /p' "$work/lintian" | sort -u
echo "package-test: ok, $(basename "$deb") ($(grep -c . <<<"$listing") entries), built twice the same"
