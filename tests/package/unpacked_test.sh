#!/usr/bin/env bash
# The Debian package as a user gets it, unpacked with dpkg-deb -x into a
# temporary folder (nothing is installed on the machine): its files are in
# their places, it names its runtime dependencies, its desktop entry and
# AppStream metadata validate, its own morvane-build and morvane-search
# build and search a small collection, and its morvane-serve answers a
# search over that collection as morvane-search does.
# Usage: unpacked_test.sh PACKAGE_DIR VERSION FIXTURE_DIR [HELP_SOURCE_DIR]
# Exits 77 (skipped) when PACKAGE_DIR holds no package of VERSION:
# scripts/package makes it.
set -uo pipefail

package_dir=$1 version=$2 fixtures=$3 help_source=${4:-}
app_id=org.morvane.reader

debs=("$package_dir"/morvane_"$version"_*.deb)
if [[ ! -f "${debs[0]}" ]]; then
  echo "no package morvane_${version}_*.deb in $package_dir: run scripts/package first"
  exit 77
fi
deb=${debs[-1]}
echo "package: $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Files in their places.
expected=(usr/bin/morvane usr/bin/morvane-build usr/bin/morvane-search usr/bin/morvane-serve
          usr/share/morvane/main.gif
          "usr/share/applications/$app_id.desktop"
          "usr/share/metainfo/$app_id.metainfo.xml")
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
if [[ -n "$help_source" && -f "$help_source/index.html" ]]; then
  expected+=(usr/share/morvane/help/index.html)
fi
for file in "${expected[@]}"; do
  [[ -f "$root/$file" ]] || fail "$file is missing"
done
for program in morvane morvane-build morvane-search morvane-serve; do
  [[ -x "$root/usr/bin/$program" ]] || fail "usr/bin/$program is not executable"
done
# Nothing else: no test programs, libraries or headers of the build.
while IFS= read -r file; do
  case "$file" in
    usr/bin/morvane | usr/bin/morvane-build | usr/bin/morvane-search | usr/bin/morvane-serve | usr/share/*) ;;
    *) fail "unexpected file in the package: $file" ;;
  esac
done < <(cd "$root" && find . -type f -printf '%P\n')
# Installed programs never point into the build tree.
if readelf -d "$root"/usr/bin/* | grep -E 'RPATH|RUNPATH'; then
  fail "a program carries a library search path"
fi

# Runtime dependencies: the Qt 6 libraries the reader links, the C++ runtime,
# libbz2 for the builder, cpp-httplib for the server, and the CJK font the
# pages are shown in.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The package names alone, each between spaces.
names=" $(sed 's/ *([^)]*)//g; s/,/ /g' <<<"$depends") "
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6webenginecore6 \
               libqt6webenginewidgets6 libqt6printsupport6 libstdc++6 libbz2-1.0 libcpp-httplib0.11 fonts-noto-cjk; do
  [[ "$names" == *" $package "* ]] || fail "Depends lacks $package"
done

# What desktops read.
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "appstreamcli validate"
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not name the icon $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
  "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metadata does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metadata does not list release $version"

# The unpacked tools on a small collection.
bin=$root/usr/bin
collection=$work/collection
if ! "$bin/morvane-build" collection --source "$fixtures/pages.jsonl" \
       --variants "$fixtures/yitizi.txt" --out "$collection" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  fail "the unpacked morvane-build did not build the collection"
fi
# Arguments | expected output: record, hits, name; then the summary.
searches=(
  "學而|0	2	c1\\b1\\v1\\1.htm"$'\n'"全部で 1 頁で、2 箇所でした。"
  "--variants 学而|0	2	c1\\b1\\v1\\1.htm"$'\n'"異体字：学而 → 學而 1 · 学而 0"$'\n'"全部で 1 頁で、2 箇所でした。"
  "--target notes 朋|1	1	c1\\b1\\v1\\2.htm"$'\n'"全部で 1 頁で、1 箇所でした。"
  "--or 白日 爲政|3	1	c2\\b1\\v1\\1.htm"$'\n'"2	1	c1\\b1\\v2\\3.htm"$'\n'"全部で 2 頁で、2 箇所でした。"
)
for entry in "${searches[@]}"; do
  read -r -a arguments <<<"${entry%%|*}"
  want=${entry#*|}
  got=$("$bin/morvane-search" --data "$collection" "${arguments[@]}" 2>&1 | cut -f1-3)
  [[ "$got" == "$want" ]] || fail "morvane-search ${arguments[*]}: got"$'\n'"$got"$'\n'"wanted"$'\n'"$want"
done

# The unpacked server on the same collection: its search answer is
# morvane-search's own --json.
"$bin/morvane-serve" --data "$collection" --listen 127.0.0.1:0 >"$work/serve.log" 2>&1 &
server=$!
base=""
for _ in $(seq 100); do
  base=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/serve.log" | head -n 1)
  [[ -n "$base" ]] && break
  sleep 0.1
done
if [[ -n "$base" ]]; then
  url="${base}api/search?q=%E5%AD%B8%E8%80%8C"
  served=$(curl -sf "$url") || fail "the unpacked morvane-serve did not answer $url"
  wanted=$("$bin/morvane-search" --data "$collection" --json 學而)
  [[ "$served" == "$wanted" ]] || fail "morvane-serve's search differs from morvane-search --json"
else
  cat "$work/serve.log"
  fail "the unpacked morvane-serve did not start"
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the unpacked package passed"
