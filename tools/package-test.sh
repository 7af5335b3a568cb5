#!/usr/bin/env bash
# Installs a build tree into a temporary prefix (DESTDIR) and checks it, then builds the .deb under
# three umasks and from a second build folder and checks it as Debian would: the same bytes each
# time, the modes Debian expects, lintian without errors (and only the tags the README explains), a
# copyright file that names every component the program carries, hardening, no path of this
# checkout, and dependencies this system can satisfy.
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
grep -qx "Exec=/usr/bin/quendal" "$desktop" || fail "the desktop entry does not start /usr/bin/quendal: $(grep ^Exec= "$desktop")"
# A home install's menu entry starts the program without its bin folder on PATH.
local_prefix=$work/home-install/.local
cmake --install "$build" --prefix "$local_prefix" >/dev/null
exec_line=$(sed -n 's/^Exec=//p' "$local_prefix/share/applications/$id.desktop")
[ "$exec_line" = "$local_prefix/bin/quendal" ] && [ -x "$exec_line" ] || fail "a home install's menu entry runs \"$exec_line\""
rm -rf "$work/home-install"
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
# A start without a display ends with a reason and leaves no folder behind (in a login session's
# environment: without XDG_RUNTIME_DIR, GLib itself makes ~/.cache to stand in for it).
mkdir -m 0700 "$work/runtime"
code=0; env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/runtime" "$root/usr/bin/quendal" >/dev/null 2>&1 || code=$?
[ "$code" != 0 ] || fail "a start without a display ended with 0"
[ -z "$(ls -A "$home")" ] || fail "a start without a display left in the home folder: $(cd "$home" && find . -mindepth 1)"

# Packs of the same tree under any umask: folders 0755, files 0644, the program 0755, the same bytes.
name="quendal_${version}_$(dpkg --print-architecture).deb"
for mask in 022 027 077; do (umask "$mask" && cd "$build" && cpack -G DEB -B "$work/deb$mask" >/dev/null); done
deb=$work/deb022/$name
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/deb022")"
modes() {  # mode, owner and path of every entry of the package's data and control archives
  dpkg-deb --fsys-tarfile "$1" | tar -tvf - | awk '{print $1, $2, $NF}'
  dpkg-deb --ctrl-tarfile "$1" | tar -tvf - | awk '{print $1, $2, "control:" $NF}'
}
for mask in 027 077; do
  odd=$(modes "$work/deb$mask/$name" | awk '
    $3 == "./usr/bin/quendal" || $3 ~ /^control:\.\/(postinst|prerm|postrm|preinst)$/ { if ($1 != "-rwxr-xr-x") print; next }
    $1 ~ /^d/ { if ($1 != "drwxr-xr-x") print; next }
    { if ($1 != "-rw-r--r--") print }
    $2 != "root/root" { print }')
  [ -z "$odd" ] || fail "packed under umask $mask, these entries have other modes or owners:
$odd"
  cmp -s "$deb" "$work/deb$mask/$name" || fail "packs under umask 022 and $mask differ"
done
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in "${files[@]}"; do grep -qx "./$f" <<<"$listing" || fail "the package lacks /$f"; done

# Another build folder, made later with the same settings: the same bytes. The build folder's path
# must not reach the program (its build ID is made from all it holds, the debug information too).
other=$work/another-build-folder
settings=()
while IFS= read -r line; do settings+=("-D$line"); done < <(grep -E '^(QUENDAL_[A-Z_]+|CMAKE_BUILD_TYPE):[A-Z]+=' "$build/CMakeCache.txt")
cmake -S "$src" -B "$other" -G Ninja "${settings[@]}" >/dev/null
targets=(quendal package_files)
grep -q '^resource_database:' <(cmake --build "$other" --target help) && targets+=(resource_database)
cmake --build "$other" --target "${targets[@]}" >/dev/null
(cd "$other" && cpack -G DEB -B "$work/other" >/dev/null)
if ! cmp -s "$deb" "$work/other/$name"; then
  why=$(cmp "$deb" "$work/other/$name" 2>&1 | head -1)
  for f in usr/bin/quendal usr/share/quendal/resources/default.sqlite usr/share/doc/quendal/copyright; do
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./$f" | cmp -s - <(dpkg-deb --fsys-tarfile "$work/other/$name" | tar -xOf - "./$f") ||
      why+="; /$f differs"
  done
  fail "packages of two build folders differ: $why"
fi
rm -rf "$other"

# lintian, with the informational and experimental tags: no error, each tag it emits is explained
# in the README's table, and each warning there is still emitted (an info tag such as the size of the
# laws may depend on the laws the tree was built from).
lintian -I --pedantic --display-experimental "$deb" >"$work/lintian" 2>&1 || true
grep -E '^E: ' "$work/lintian" && fail "lintian reports errors"
table=$(sed -n '/^What lintian still says/,/^## /p' README.md)
while read -r tag; do
  grep -q "^| \`$tag\` |" <<<"$table" || fail "lintian emits $tag, and the README's table does not explain it"
done < <(sed -n 's/^[WIPX]: [^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian" | sort -u)
while read -r tag; do
  grep -q "^W: [^:]*: $tag\b" "$work/lintian" || fail "the README's table names the warning $tag, which lintian no longer emits"
done < <(sed -n 's/^| `\([a-z0-9-]*\)` | warning |.*/\1/p' <<<"$table")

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
# What is compiled into the program: the static libraries it links (ours are built in the tree,
# SQLite among them), and every header of the JSON library that a source of it included.
while read -r lib; do
  case $lib in
    libbundled_sqlite.a) ;;
    /*) fail "the program links $lib, which the copyright file does not name" ;;
  esac
done < <(ninja -C "$build" -t commands quendal | tail -1 | tr ' ' '\n' | grep '\.a$')
while read -r holder; do
  grep -qF -- "$holder" "$copyright" || fail "copyright does not name $holder, whose header is compiled in"
done < <(ninja -C "$build" -t deps | grep -o '/[^ ]*/nlohmann/[^ ]*\.hpp' | sort -u | xargs grep -h 'SPDX-FileCopyrightText:' |
         sed 's/.*SPDX-FileCopyrightText: //' | sort -u)
# Each bundled file whose package's own source map names another package has a paragraph of its own.
while read -r module; do
  grep -qxF -e "Files: $module" -e " $module" "$copyright" || fail "copyright has no paragraph for $module, which carries another package's code"
done < <(python3 - "$src" "$build/web-dist.modules.json" <<'PY'
import json, os, re, sys
root, listing = sys.argv[1], sys.argv[2]
package = re.compile(r'^(?:.*/)?node_modules/((?:@[^/]+/)?[^/]+)/')
for module in json.load(open(listing)):
    own, source_map = package.match(module), os.path.join(root, module + '.map')
    if own is None or not os.path.exists(source_map):
        continue
    sources = json.load(open(source_map)).get('sources', [])
    inner = {m.group(1) for s in sources
             if (m := package.match(os.path.normpath(os.path.join(os.path.dirname(module), s))))}
    if inner - {own.group(1)}:
        print(module)
PY
)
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
echo "package-test: ok, $(basename "$deb") ($(grep -c . <<<"$listing") entries), the same from any umask and build folder"
