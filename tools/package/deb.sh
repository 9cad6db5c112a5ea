#!/bin/sh
# Writes the Debian package myzumvoce_VERSION_amd64.deb from the Release build in build/linux:
# the plug-in in the folders Debian's own plug-in packages use (/usr/lib/vst, /usr/lib/lv2, and
# /usr/lib/vst3 and /usr/lib/clap when those formats are built), the guide, the factory bank and
# the copyright file in /usr/share/doc/myzumvoce. The dependencies come from dpkg-shlibdeps.
# Usage: sh tools/package/deb.sh [OUT_DIR]   (default: dist/ in the source tree)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/dist}
version=$(sh "$top/tools/package/version.sh")
stage=$top/build/deb
root=$stage/root
doc=$root/usr/share/doc/myzumvoce

fail() {
  echo "deb: $*" >&2
  exit 1
}

# Each format: what must exist in the build, and where it goes. A format is packaged when its
# files are in the build (the VST3 bundle and the CLAP module once those formats are built).
# source (relative to the tree), destination (relative to the package root), required?
formats="build/linux/bin/MyZumvoce.so usr/lib/vst/MyZumvoce.so yes
build/linux/lv2/MyZumvoce.lv2 usr/lib/lv2/MyZumvoce.lv2 yes
build/linux/bin/MyZumvoce.vst3 usr/lib/vst3/MyZumvoce.vst3 no
build/linux/bin/MyZumvoce.clap usr/lib/clap/MyZumvoce.clap no"

rm -rf "$stage"
mkdir -p "$root/DEBIAN" "$doc" "$out"
out=$(cd "$out" && pwd)

echo "$formats" | while read -r source destination required; do
  if [ ! -e "$top/$source" ]; then
    [ "$required" = no ] || fail "$source is missing: build the linux preset first (./zv package does)"
    continue
  fi
  mkdir -p "$(dirname "$root/$destination")"
  if [ -d "$top/$source" ]; then
    cp -R "$top/$source" "$root/$destination"
    # A VST3 bundle carries the Windows binaries too: the Linux package keeps the Linux one.
    rm -rf "$root/$destination/Contents/x86-win" "$root/$destination/Contents/x86_64-win"
    # An INI file of controller assignments that a test or host left in the build is no part of it.
    find "$root/$destination" -name '*.ini' -type f -delete
  else
    cp "$top/$source" "$root/$destination"
  fi
done

sh "$top/tools/package/guide-html.sh" "$top/docs/user-guide.md" "$doc/user-guide.html"
cp "$top/docs/user-guide.md" "$doc/"
for picture in $(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$top/docs/user-guide.md"); do
  cp "$top/docs/$picture" "$doc/"
done
cp "$top/resources/factory.fxb" "$doc/MyZumvoce Factory.fxb"
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)}
year=$(date -u -d @"$stamp" +%Y)
cat >"$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: MyZumvoce
Upstream-Contact: Velmor

Files: *
Copyright: $year Velmor
License: proprietary
 Copyright $year Velmor. All rights reserved. MyZumvoce is distributed by
 Velmor; it may be used, but not modified or redistributed, without its
 written permission.
COPYRIGHT
printf 'myzumvoce (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- Velmor <plugins@velmor.com>  %s\n' \
  "$version" "$version" "$(date -R -u -d @"$stamp")" |
  gzip -9n >"$doc/changelog.gz"

# Binaries (the shared objects and the CLAP module) without their symbol tables, as Debian ships
# them; plain modes throughout.
find "$root/usr/lib" -type f \( -name '*.so' -o -name '*.clap' \) -exec strip --strip-unneeded --remove-section=.comment --remove-section=.note {} +
find "$root" -type d -exec chmod 0755 {} +
find "$root/usr" -type f -exec chmod 0644 {} +

# dpkg-shlibdeps wants a source package's control file beside the binaries it reads.
mkdir -p "$stage/debian"
printf 'Source: myzumvoce\n\nPackage: myzumvoce\nArchitecture: amd64\n' >"$stage/debian/control"
depends=$(cd "$stage" && find root/usr/lib -type f \( -name '*.so' -o -name '*.clap' \) -print0 | xargs -0 dpkg-shlibdeps -O 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: myzumvoce
Version: $version
Architecture: amd64
Maintainer: Velmor <plugins@velmor.com>
Installed-Size: $size
Depends: $depends
Section: sound
Priority: optional
Homepage: https://velmor.com/plugins/myzumvoce
Description: voice-to-reed-buzz audio effect plug-in (VST 2.4, LV2)
 MyZumvoce follows the pitch of a singing or humming voice and replaces it
 with a buzzing reed-membrane tone at that pitch, whose loudness follows the
 voice. Knobs set the detector's gate (Sens), the timbre (Color) and the
 balance between the voice and the tone (Mix).
CONTROL
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
deb=$out/myzumvoce_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "wrote $deb"
