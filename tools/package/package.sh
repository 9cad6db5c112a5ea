#!/bin/sh
# Writes the release archives from the Release builds in build/linux, build/win32 and build/win64:
#   MyZumvoce-VERSION-win32.zip, MyZumvoce-VERSION-win64.zip, MyZumvoce-VERSION-linux-x86_64.tar.gz
# Each holds one folder, MyZumvoce-VERSION-PLATFORM/, with the plug-in binary, the factory bank
# ("MyZumvoce Factory.fxb", the bank built into the binary), the user guide (Markdown and HTML)
# and its pictures.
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

# platform, binary, archive format
for entry in "win32 build/win32/bin/MyZumvoce.dll zip" \
             "win64 build/win64/bin/MyZumvoce.dll zip" \
             "linux-x86_64 build/linux/bin/MyZumvoce.so tar.gz"; do
  set -- $entry
  platform=$1 binary=$top/$2 format=$3
  [ -f "$binary" ] || fail "$2 is missing: build the $platform preset first (./zv package does)"
  name=MyZumvoce-$version-$platform
  mkdir "$stage/$name"
  cp "$binary" "$stage/$name/"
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
