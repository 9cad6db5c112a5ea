#!/bin/sh
# Writes the release archives from the Release builds in build/linux, build/win32 and build/win64:
#   MyZumvoce-VERSION-win32.zip, MyZumvoce-VERSION-win64.zip, MyZumvoce-VERSION-linux-x86_64.tar.gz
# Each holds one folder, MyZumvoce-VERSION-PLATFORM/, with the plug-in binary (VST 2.4), the VST 3
# bundle MyZumvoce.vst3 (its Resources and the platform's module), the CLAP module MyZumvoce.clap,
# on Linux the LV2 bundle MyZumvoce.lv2, the factory bank
# ("MyZumvoce Factory.fxb", the bank built into the binary), the user guide (Markdown and HTML) and its pictures.
# Usage: sh tools/package/package.sh [OUT_DIR]   (default: dist/ in the source tree)
# `./zv package` builds the three presets first and then runs this.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/dist}
version=$(sh "$top/tools/package/version.sh")
guide=$top/docs/user-guide.md
bank=$top/resources/factory.fxb
stage=$top/build/package

fail() {
  echo "package: $*" >&2
  exit 1
}

[ -f "$guide" ] || fail "no user guide at docs/user-guide.md"
[ -f "$bank" ] || fail "no factory bank at resources/factory.fxb"

# The pictures the guide shows, as paths relative to docs/ (the archive keeps them beside it).
pictures=$(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$guide")
for picture in $pictures; do
  case "$picture" in
  /* | *..* | *://*) fail "the guide's picture $picture is not a file inside docs/" ;;
  esac
  [ -f "$top/docs/$picture" ] || fail "the guide shows docs/$picture, which does not exist"
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$stage"
mkdir -p "$stage"
sh "$top/tools/package/guide-html.sh" "$guide" "$stage/user-guide.html"

# platform, binary, archive format, VST 3 module inside the bundle
for entry in "win32 build/win32/bin/MyZumvoce.dll zip x86-win/MyZumvoce.vst3" \
             "win64 build/win64/bin/MyZumvoce.dll zip x86_64-win/MyZumvoce.vst3" \
             "linux-x86_64 build/linux/bin/MyZumvoce.so tar.gz x86_64-linux/MyZumvoce.so"; do
  set -- $entry
  platform=$1 binary=$top/$2 format=$3 module=$4
  bundle=$(dirname "$binary")/MyZumvoce.vst3
  clap=$(dirname "$binary")/MyZumvoce.clap
  [ -f "$binary" ] || fail "$2 is missing: build the $platform preset first (./zv package does)"
  [ -f "$clap" ] || fail "$(dirname "$2")/MyZumvoce.clap is missing: build the $platform preset first (./zv package does)"
  [ -f "$bundle/Contents/$module" ] && [ -f "$bundle/Contents/Resources/moduleinfo.json" ] ||
    fail "the VST 3 bundle beside $2 is incomplete: build the $platform preset first (./zv package does)"
  name=MyZumvoce-$version-$platform
  mkdir "$stage/$name"
  cp "$binary" "$clap" "$stage/$name/"
  mkdir -p "$stage/$name/MyZumvoce.vst3/Contents/Resources" "$stage/$name/MyZumvoce.vst3/Contents/$(dirname "$module")"
  cp "$bundle/Contents/Resources/moduleinfo.json" "$stage/$name/MyZumvoce.vst3/Contents/Resources/"
  cp "$bundle/Contents/$module" "$stage/$name/MyZumvoce.vst3/Contents/$module"
  if [ "$platform" = linux-x86_64 ]; then
    lv2=$top/build/linux/lv2/MyZumvoce.lv2
    for file in manifest.ttl MyZumvoce.ttl presets.ttl MyZumvoce.so MyZumvoce_ui.so; do
      [ -f "$lv2/$file" ] || fail "the LV2 bundle lacks $file: build the linux preset first (./zv package does)"
    done
    mkdir "$stage/$name/MyZumvoce.lv2"
    (cd "$lv2" && cp manifest.ttl MyZumvoce.ttl presets.ttl MyZumvoce.so MyZumvoce_ui.so "$stage/$name/MyZumvoce.lv2/")
  fi
  cp "$bank" "$stage/$name/MyZumvoce Factory.fxb"
  cp "$guide" "$stage/user-guide.html" "$stage/$name/"
  for picture in $pictures; do
    mkdir -p "$(dirname "$stage/$name/$picture")"
    cp "$top/docs/$picture" "$stage/$name/$picture"
  done
  archive=$out/$name.$format
  rm -f "$archive"
  if [ "$format" = zip ]; then
    (cd "$stage" && cmake -E tar cf "$archive" --format=zip "$name")
  else
    (cd "$stage" && cmake -E tar czf "$archive" "$name")
  fi
  echo "wrote $archive"
done
rm -rf "$stage"
