#!/bin/sh
# Checks the Debian package as a user gets it: its control fields and dependencies, that it holds
# exactly the plug-in in Debian's plug-in folders, the guide and the copyright file; lintian's
# verdict when lintian is installed. Then it installs the package into a scratch root with dpkg
# (never into the system), loads each installed plug-in from there (zv-hostinfo on the VST 2.4
# binary, lilv's lv2info on the LV2 bundle), removes it with dpkg and checks nothing is left.
# Usage: sh tests/package/check-deb.sh [DIST_DIR]   (default: dist/; `./zv test` runs it)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
dist=${1:-$top/dist}
version=$(sh "$top/tools/package/version.sh")
deb=$dist/myzumvoce_${version}_amd64.deb
uri=https://velmor.com/plugins/myzumvoce
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

fail() {
  echo "check-deb: FAILED: $*" >&2
  exit 1
}
[ -f "$deb" ] || fail "$deb does not exist (tools/package/deb.sh writes it)"

# ---- control fields ----
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = myzumvoce ] || fail "the package is not named myzumvoce"
[ "$(field Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(field Architecture)" = amd64 ] || fail "the package is not for amd64"
depends=$(field Depends)
for library in libc6 libstdc++6 libx11-6 libpng16-16; do
  echo "$depends" | grep -q "\\b$library\\b" || fail "Depends ($depends) lacks $library"
done

# ---- contents: the folders Debian's plug-in packages use, and the documentation ----
dpkg-deb --contents "$deb" | sed -n 's|^[^ ]* [^ ]* *[0-9]* [^ ]* [^ ]* \./||p' | grep -v -e '/$' -e '^$' | LC_ALL=C sort >"$work/found"
{
  echo usr/lib/vst/MyZumvoce.so
  for file in MyZumvoce.so MyZumvoce.ttl MyZumvoce_ui.so manifest.ttl presets.ttl; do
    echo "usr/lib/lv2/MyZumvoce.lv2/$file"
  done
  [ ! -e "$top/build/linux/bin/MyZumvoce.clap" ] || echo usr/lib/clap/MyZumvoce.clap
  if [ -d "$top/build/linux/bin/MyZumvoce.vst3" ]; then
    echo usr/lib/vst3/MyZumvoce.vst3/Contents/x86_64-linux/MyZumvoce.so
    echo usr/lib/vst3/MyZumvoce.vst3/Contents/Resources/moduleinfo.json
  fi
  for file in copyright changelog.gz user-guide.html user-guide.md "MyZumvoce Factory.fxb"; do
    echo "usr/share/doc/myzumvoce/$file"
  done
  for picture in $(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$top/docs/user-guide.md"); do
    echo "usr/share/doc/myzumvoce/$picture"
  done
} | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/found" >&2 || fail "the package holds other files than expected (- missing, + extra)"

if command -v lintian >/dev/null 2>&1; then
  lintian --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1 || true
  grep -v 'running with root privileges' "$work/lintian.txt" >"$work/lintian-tags.txt" || true
  if grep -q '^[EW]:' "$work/lintian-tags.txt"; then
    cat "$work/lintian-tags.txt" >&2
    fail "lintian finds errors or warnings in the package"
  fi
fi
echo "check-deb: fields, dependencies ($depends) and contents are right"

# ---- installed into a scratch root, loaded from there, removed ----
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
# The libraries it depends on are the build machine's, not in the scratch root's database.
dpkg_root() { dpkg --root="$root" --log=/dev/null --force-depends --force-not-root --force-script-chrootless "$@"; }
dpkg_root --install "$deb" >"$work/install.txt" 2>&1 || { cat "$work/install.txt" >&2; fail "dpkg cannot install the package"; }
dpkg --root="$root" --status myzumvoce | grep -qx 'Status: install ok installed' || fail "dpkg does not list the package as installed"

# Loaded as a user, who cannot write into /usr: no INI file of controller assignments appears
# there. As root, the loaders run as nobody; as another user, the installed tree is read-only.
if [ "$(id -u)" -eq 0 ]; then
  chmod 0755 "$work"
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
else
  chmod -R a-w "$root/usr"
  as_user() { "$@"; }
fi
as_user "$top/build/linux/bin/zv-hostinfo" "$root/usr/lib/vst/MyZumvoce.so" >"$work/hostinfo.txt" 2>&1 ||
  { cat "$work/hostinfo.txt" >&2; fail "zv-hostinfo cannot load the installed /usr/lib/vst/MyZumvoce.so"; }
grep -qx 'effect    MyZumvoce' "$work/hostinfo.txt" || { cat "$work/hostinfo.txt" >&2; fail "the installed VST 2.4 plug-in does not name itself"; }
as_user env LV2_PATH="$root/usr/lib/lv2" lv2info "$uri" >"$work/lv2info.txt" 2>&1 ||
  { cat "$work/lv2info.txt" >&2; fail "lv2info does not find the installed LV2 bundle"; }
grep -q 'Name: *MyZumvoce' "$work/lv2info.txt" || { cat "$work/lv2info.txt" >&2; fail "lv2info does not name the installed LV2 plug-in"; }
grep -q "$root/usr/lib/lv2/MyZumvoce.lv2/MyZumvoce.so" "$work/lv2info.txt" ||
  { cat "$work/lv2info.txt" >&2; fail "lv2info does not load the LV2 binary from the installed bundle"; }
echo "check-deb: installed into a scratch root, the VST 2.4 and LV2 plug-ins load from /usr/lib"

chmod -R u+w "$root/usr"
dpkg_root --purge myzumvoce >"$work/remove.txt" 2>&1 || { cat "$work/remove.txt" >&2; fail "dpkg cannot remove the package"; }
left=$(cd "$root" && find . -mindepth 1 -not -path ./var -not -path ./var/lib -not -path './var/lib/dpkg*' -print)
[ -z "$left" ] || fail "removing the package left behind: $left"
echo "check-deb: removed, nothing left behind"
