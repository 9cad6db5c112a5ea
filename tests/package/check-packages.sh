#!/bin/sh
# Checks the release archives as a user gets them. For each archive: it unpacks into an empty
# folder and holds exactly the binary, the VST 3 bundle (its module and moduleinfo.json), the
# factory bank, the guide and the guide's pictures; the
# bank is the one built into the binary (resources/factory.fxb), byte for byte; the unpacked
# binary and the bundle load through their entry points from there (natively for Linux, under
# wine for Windows) and name themselves, their vendor, version and programs. Then the guide's sh examples
# run as written in an empty folder with the Linux tools on PATH and the unpacked plug-in loaded,
# every tool reports the version the archives carry, and `./zv install DIR` installs the plug-in.
# Usage: sh tests/package/check-packages.sh [DIST_DIR]   (default: dist/; `./zv test` runs it
# after writing the archives)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
dist=${1:-$top/dist}
version=$(sh "$top/tools/package/version.sh")
guide=$top/docs/user-guide.md
bank=$top/resources/factory.fxb

work=$(mktemp -d)
wine_prefixes=""
cleanup() {
  for prefix in $wine_prefixes; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "check-packages: FAILED: $*" >&2
  exit 1
}

# Shows a tool's output and fails.
fail_with() { # output-file message
  cat "$1" >&2
  fail "$2"
}

# A line the output must hold exactly.
expect_line() { # output-file line what
  grep -qxF -- "$2" "$1" || fail_with "$1" "$3: no line \"$2\" in the output above"
}

pictures=$(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$guide")
[ -n "$pictures" ] || fail "the guide shows no pictures"

# The HTML guide: a page made from the Markdown, every link inside it has its target, every
# picture it shows is beside it.
check_guide_html() { # html-file where
  html=$1
  grep -q '<title>MyZumvoce user guide</title>' "$html" || fail "the HTML guide in $2 has no title"
  grep -q '<h2 id="midi-control">MIDI control</h2>' "$html" || fail "the HTML guide in $2 is not made from the guide"
  for target in $(grep -o 'href="#[^"]*"' "$html" | sed 's/^href="#//; s/"$//' | sort -u); do
    grep -q " id=\"$target\"" "$html" || fail "the HTML guide in $2 links to #$target, which it does not have"
  done
  for picture in $(grep -o '<img src="[^"]*"' "$html" | sed 's/^<img src="//; s/"$//'); do
    [ -f "$(dirname "$html")/$picture" ] || fail "the HTML guide in $2 shows $picture, which is not beside it"
  done
}

# Unpacks an archive and checks what it holds. Sets `unpacked` to its folder.
unpack() { # platform binary-name extension vst3-module
  name=MyZumvoce-$version-$1
  archive=$dist/$name.$3
  [ -f "$archive" ] || fail "$archive does not exist (./zv package writes it)"
  unpacked=$work/$1
  mkdir "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$archive") || fail "$archive does not unpack"

  {
    echo "$name/$2"
    echo "$name/MyZumvoce.vst3/Contents/$4"
    echo "$name/MyZumvoce.vst3/Contents/Resources/moduleinfo.json"
    echo "$name/MyZumvoce.clap"
    if [ "$1" = linux-x86_64 ]; then
      for file in manifest.ttl MyZumvoce.ttl presets.ttl MyZumvoce.so MyZumvoce_ui.so; do
        echo "$name/MyZumvoce.lv2/$file"
      done
    fi
    echo "$name/MyZumvoce Factory.fxb"
    echo "$name/user-guide.md"
    echo "$name/user-guide.html"
    for picture in $pictures; do echo "$name/$picture"; done
  } | LC_ALL=C sort >"$work/expected-$1"
  (cd "$unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/found-$1"
  diff -u "$work/expected-$1" "$work/found-$1" >&2 ||
    fail "$archive holds other files than expected (- missing, + extra)"

  grep -q '"Name": "MyZumvoce"' "$unpacked/$name/MyZumvoce.vst3/Contents/Resources/moduleinfo.json" ||
    fail "the bundle's moduleinfo.json in $archive does not name MyZumvoce"
  cmp "$unpacked/$name/MyZumvoce Factory.fxb" "$bank" ||
    fail "the bank in $archive is not resources/factory.fxb"
  cmp "$unpacked/$name/user-guide.md" "$guide" || fail "the guide in $archive is not docs/user-guide.md"
  for picture in $pictures; do
    cmp "$unpacked/$name/$picture" "$top/docs/$picture" || fail "$picture in $archive is not docs/$picture"
  done
  check_guide_html "$unpacked/$name/user-guide.html" "$archive"
  unpacked=$unpacked/$name
}

# What a host sees of the binary: zv-hostinfo's report, given the path it was asked to load.
check_identity() { # report-file path-given platform
  expect_line "$1" "plug-in   $2" "$3"
  expect_line "$1" "effect    MyZumvoce" "$3"
  expect_line "$1" "vendor    Velmor, version 1000" "$3"
  expect_line "$1" "16 programs:" "$3"
  for program in "0  Default" "1  LowTone" "2  HighTone" "3  Mix" "15  None"; do
    grep -qE "^ +$program +Vol=" "$1" || fail_with "$1" "$3: no program \"$program\" in the output above"
  done
}

# What a VST 3 host sees of the bundle: zv-hostinfo's report.
check_vst3_identity() { # report-file path-given platform
  expect_line "$1" "plug-in   $2" "$3 VST 3"
  expect_line "$1" "effect    MyZumvoce (VST 3, Audio Module Class)" "$3 VST 3"
  expect_line "$1" "vendor    Velmor, version $version" "$3 VST 3"
  expect_line "$1" "audio     1 in, 1 out, latency 125 samples, MIDI inputs 1" "$3 VST 3"
  expect_line "$1" "16 programs:" "$3 VST 3"
  for program in "0  Default" "1  LowTone" "2  HighTone" "3  Mix" "15  None"; do
    grep -qE "^ +$program +Vol=" "$1" || fail_with "$1" "$3 VST 3: no program \"$program\" in the output above"
  done
}

# What a CLAP host sees of the module: zv-hostinfo's report of it.
check_clap_identity() { # report-file path-given platform
  expect_line "$1" "plug-in   $2" "$3 CLAP"
  expect_line "$1" "format    CLAP 1.2.0, id com.velmor.myzumvoce" "$3 CLAP"
  expect_line "$1" "effect    MyZumvoce" "$3 CLAP"
  expect_line "$1" "vendor    Velmor, version $version" "$3 CLAP"
  expect_line "$1" "audio     2 in, 2 out, latency 125 samples" "$3 CLAP"
  expect_line "$1" "16 programs:" "$3 CLAP"
  for program in "0  Default" "1  LowTone" "2  HighTone" "3  Mix" "15  None"; do
    grep -qE "^ +$program +Vol=" "$1" || fail_with "$1" "$3 CLAP: no program \"$program\" in the output above"
  done
}

check_version() { # tool-name command...
  tool=$1
  shift
  printed=$("$@" --version 2>&1) || fail "$tool --version failed: $printed"
  printed=$(printf '%s' "$printed" | tr -d '\r')
  [ "$printed" = "$tool $version" ] ||
    fail "$tool --version printed \"$printed\", not \"$tool $version\""
}

# ---- Linux ----
linux_bin=$top/build/linux/bin
unpack linux-x86_64 MyZumvoce.so tar.gz x86_64-linux/MyZumvoce.so
linux_plugin=$unpacked/MyZumvoce.so
"$linux_bin/zv-hostinfo" "$linux_plugin" >"$work/linux.txt" 2>&1 ||
  fail_with "$work/linux.txt" "zv-hostinfo cannot load the Linux plug-in"
check_identity "$work/linux.txt" "$linux_plugin" linux-x86_64
"$linux_bin/zv-hostinfo" "$unpacked/MyZumvoce.vst3" >"$work/linux-vst3.txt" 2>&1 ||
  fail_with "$work/linux-vst3.txt" "zv-hostinfo cannot load the Linux VST 3 bundle"
check_vst3_identity "$work/linux-vst3.txt" "$unpacked/MyZumvoce.vst3" linux-x86_64
"$linux_bin/zv-hostinfo" "$unpacked/MyZumvoce.clap" >"$work/linux-clap.txt" 2>&1 ||
  fail_with "$work/linux-clap.txt" "zv-hostinfo cannot load the Linux CLAP module"
check_clap_identity "$work/linux-clap.txt" "$unpacked/MyZumvoce.clap" linux-x86_64
# What an LV2 host finds of the bundle, searching the folder that holds it.
check_lv2() { # lv2-path report-file what
  LV2_PATH=$1 lv2info https://velmor.com/plugins/myzumvoce >"$2" 2>&1 || fail_with "$2" "$3: lv2info finds no MyZumvoce"
  expect_line "$2" "	Name:              MyZumvoce" "$3"
  grep -q "Has latency:       yes, reported by port 12" "$2" || fail_with "$2" "$3: no latency port"
  [ "$(grep -c '^	         [^ ]' "$2")" -eq 16 ] || fail_with "$2" "$3: fewer than 16 presets"
}
check_lv2 "$unpacked" "$work/linux-lv2.txt" "linux-x86_64 LV2"
echo "check-packages: linux-x86_64 archive: contents, bank and loading from the archive are right"

# ---- Windows, under wine as the test command runs the Windows tests ----
for arch in win32 win64; do
  module=x86_64-win/MyZumvoce.vst3
  [ "$arch" = win64 ] || module=x86-win/MyZumvoce.vst3
  unpack "$arch" MyZumvoce.dll zip "$module"
  prefix=$top/build/wine${arch#win}
  wine_prefixes="$wine_prefixes $prefix"
  report=$work/$arch.txt
  (
    export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY
    # A cold wineserver makes the first program hang: start it and warm it up first.
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1
    dll=$(winepath -w "$unpacked/MyZumvoce.dll" | tr -d '\r')
    wine "$top/build/$arch/bin/zv-hostinfo.exe" "$dll" >"$report.raw" 2>&1 ||
      fail_with "$report.raw" "$arch: zv-hostinfo.exe exited with $?"
    tr -d '\r' <"$report.raw" >"$report"
    printf "%s\n" "$dll" >"$report.path"
    bundle=$(winepath -w "$unpacked/MyZumvoce.vst3" | tr -d '\r')
    wine "$top/build/$arch/bin/zv-hostinfo.exe" "$bundle" >"$report.vst3.raw" 2>&1 ||
      fail_with "$report.vst3.raw" "$arch: zv-hostinfo.exe exited with $? on the VST 3 bundle"
    tr -d '\r' <"$report.vst3.raw" >"$report.vst3"
    printf "%s\n" "$bundle" >"$report.vst3.path"
    clap=$(winepath -w "$unpacked/MyZumvoce.clap" | tr -d '\r')
    wine "$top/build/$arch/bin/zv-hostinfo.exe" "$clap" >"$report.clap.raw" 2>&1 ||
      fail_with "$report.clap.raw" "$arch: zv-hostinfo.exe exited with $? on the CLAP module"
    tr -d '\r' <"$report.clap.raw" >"$report.clap"
    printf "%s\n" "$clap" >"$report.clap.path"
    check_version zv-hostinfo wine "$top/build/$arch/bin/zv-hostinfo.exe"
  ) || fail "zv-hostinfo.exe under wine cannot load the $arch plug-in or report its version"
  # Judged by the report, since a crash under wine may still exit 0.
  check_identity "$report" "$(cat "$report.path")" "$arch"
  check_vst3_identity "$report.vst3" "$(cat "$report.vst3.path")" "$arch"
  check_clap_identity "$report.clap" "$(cat "$report.clap.path")" "$arch"
  echo "check-packages: $arch archive: contents, bank and loading from the archive under wine are right"
done

# ---- The guide's examples ----
examples=$work/examples
mkdir "$examples"
awk -v dir="$examples" '
  /^```sh[ \t]*$/ { inside = 1; count++; file = sprintf("%s/%02d.sh", dir, count); next }
  /^```/ { if (inside) close(file); inside = 0; next }
  inside { print > file }
' "$guide"
set -- "$examples"/*.sh
[ -f "$1" ] || fail "the guide has no sh examples"
cat "$examples"/*.sh | grep -q '^zv-render ' || fail "the guide has no renderer example"
cat "$examples"/*.sh | grep -q '^zv-pitchprint ' || fail "the guide has no pitch printer example"
mkdir "$work/run"
for example in "$@"; do
  log=$example.log
  (cd "$work/run" && PATH="$linux_bin:$PATH" ZV_PLUGIN="$linux_plugin" sh -eux "$example") >"$log" 2>&1 ||
    fail_with "$log" "the guide's example $(basename "$example" .sh) does not run as written:
$(cat "$example")"
done
echo "check-packages: the guide's $# sh examples run as written"

# ---- The tools' versions ----
for tool in zv-hostinfo zv-render zv-pitchprint zv-makebank zv-makepictures; do
  [ -x "$linux_bin/$tool" ] || fail "$linux_bin/$tool was not built"
  check_version "$tool" "$linux_bin/$tool"
done
echo "check-packages: every tool reports version $version"

# ---- ./zv install ----
target=$work/vst/plug-ins
"$top/zv" install "$target" >"$work/install.txt" 2>&1 || fail_with "$work/install.txt" "./zv install failed"
cmp "$target/MyZumvoce.so" "$linux_bin/MyZumvoce.so" ||
  fail "./zv install did not copy build/linux/bin/MyZumvoce.so into $target"
grep -qF "$target/MyZumvoce.ini" "$work/install.txt" ||
  fail_with "$work/install.txt" "./zv install does not say where the INI file goes"
"$linux_bin/zv-hostinfo" "$target/MyZumvoce.so" >"$work/installed.txt" 2>&1 ||
  fail_with "$work/installed.txt" "the installed plug-in does not load"
check_identity "$work/installed.txt" "$target/MyZumvoce.so" "installed plug-in"
cmp "$target/MyZumvoce.vst3/Contents/x86_64-linux/MyZumvoce.so" "$linux_bin/MyZumvoce.vst3/Contents/x86_64-linux/MyZumvoce.so" ||
  fail "./zv install did not copy the VST 3 bundle into $target"
"$linux_bin/zv-hostinfo" "$target/MyZumvoce.vst3" >"$work/installed-vst3.txt" 2>&1 ||
  fail_with "$work/installed-vst3.txt" "the installed VST 3 bundle does not load"
check_vst3_identity "$work/installed-vst3.txt" "$target/MyZumvoce.vst3" "installed plug-in"
cmp "$target/MyZumvoce.clap" "$linux_bin/MyZumvoce.clap" ||
  fail "./zv install did not copy build/linux/bin/MyZumvoce.clap into $target"
"$linux_bin/zv-hostinfo" "$target/MyZumvoce.clap" >"$work/installed-clap.txt" 2>&1 ||
  fail_with "$work/installed-clap.txt" "the installed CLAP module does not load"
check_clap_identity "$work/installed-clap.txt" "$target/MyZumvoce.clap" "installed plug-in"
check_lv2 "$target" "$work/installed-lv2.txt" "installed LV2 bundle"
echo "check-packages: ./zv install puts a working plug-in into the folder given"

echo "check-packages: all release archives are right ($version)"
