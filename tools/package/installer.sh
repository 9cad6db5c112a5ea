#!/bin/sh
# Writes the Windows installer MyZumvoce-VERSION-setup.exe from the Release builds in build/win32
# and build/win64 with makensis (Debian package nsis), from tools/package/installer.nsi.
# Usage: sh tools/package/installer.sh [OUT_DIR]   (default: dist/ in the source tree)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/dist}
version=$(sh "$top/tools/package/version.sh")
stage=$top/build/installer
guide=$top/docs/user-guide.md

fail() {
  echo "installer: $*" >&2
  exit 1
}
command -v makensis >/dev/null 2>&1 || fail "makensis is missing (Debian package nsis)"

# Each format: what must exist in the build, its name in the stage, the define that switches
# it on in installer.nsi (- for none), and whether it is required. The VST3 bundle and the CLAP
# module are staged when they exist in the build.
formats="build/win64/bin/MyZumvoce.dll win64/MyZumvoce.dll - yes
build/win32/bin/MyZumvoce.dll win32/MyZumvoce.dll - yes
build/win64/bin/MyZumvoce.vst3 MyZumvoce.vst3 HAVE_VST3 no
build/win64/bin/MyZumvoce.clap MyZumvoce.clap HAVE_CLAP no"

rm -rf "$stage"
mkdir -p "$stage" "$out"
out=$(cd "$out" && pwd)
defines=""
while read -r source name define required; do
  if [ ! -e "$top/$source" ]; then
    [ "$required" = no ] || fail "$source is missing: build the win32 and win64 presets first (./zv package does)"
    continue
  fi
  mkdir -p "$(dirname "$stage/$name")"
  cp -R "$top/$source" "$stage/$name"
  [ "$define" = - ] || defines="$defines -D$define"
done <<FORMATS
$formats
FORMATS
# An INI file of controller assignments that a test or host left in the build is no part of it.
find "$stage" -name '*.ini' -type f -delete
# The Windows installer carries the Windows binaries of the VST3 bundle only.
rm -rf "$stage/MyZumvoce.vst3/Contents/x86_64-linux"
# A 32-bit part built in the win32 tree joins the bundle.
if [ -d "$stage/MyZumvoce.vst3" ] && [ -d "$top/build/win32/bin/MyZumvoce.vst3/Contents/x86-win" ]; then
  cp -R "$top/build/win32/bin/MyZumvoce.vst3/Contents/x86-win" "$stage/MyZumvoce.vst3/Contents/"
fi

sh "$top/tools/package/guide-html.sh" "$guide" "$stage/user-guide.html"
cp "$guide" "$stage/"
for picture in $(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$guide"); do
  cp "$top/docs/$picture" "$stage/"
done
cp "$top/resources/factory.fxb" "$stage/MyZumvoce Factory.fxb"

setup=$out/MyZumvoce-$version-setup.exe
# shellcheck disable=SC2086
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" $defines \
  "$top/tools/package/installer.nsi" || fail "makensis failed"
echo "wrote $setup"
