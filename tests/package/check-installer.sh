#!/bin/sh
# Checks the Windows installer under wine, in the win64 prefix of the test command
# (build/wine64): a silent install (/S) with the program folder given (/D=) and the VST 2.4
# folders left at their defaults puts every file where Windows hosts look; the installed 64-bit DLL
# loads in zv-hostinfo.exe (64-bit) and the 32-bit one in the 32-bit zv-hostinfo.exe through
# WoW64; the uninstaller is registered in Add/Remove Programs; the silent uninstaller leaves no
# file, folder or registry key behind. Then a silent install into folders given with /VST64= and
# /VST32= goes there, and is uninstalled too.
# Usage: sh tests/package/check-installer.sh [DIST_DIR]   (default: dist/; `./zv test` runs it)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
dist=${1:-$top/dist}
version=$(sh "$top/tools/package/version.sh")
setup=$dist/MyZumvoce-$version-setup.exe
work=$(mktemp -d)

export WINEPREFIX="$top/build/wine64" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
drive=$WINEPREFIX/drive_c
uninstaller_win='C:\Studio\MyZumvoce\uninstall.exe'
cleanup() {
  # A failed check must not leave the plug-in installed in the prefix the other tests use.
  if [ -f "$drive/Studio/MyZumvoce/uninstall.exe" ]; then
    wine "$uninstaller_win" /S >/dev/null 2>&1 || true
  fi
  wineserver -k 2>/dev/null || true
  rmdir "$drive/Studio" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "check-installer: FAILED: $*" >&2
  exit 1
}
[ -f "$setup" ] || fail "$setup does not exist (tools/package/installer.sh writes it)"
[ -f "$WINEPREFIX/system.reg" ] || fail "no win64 wine prefix in build/wine64 (./zv test makes it)"
for arch in win32 win64; do
  [ -f "$top/build/$arch/bin/zv-hostinfo.exe" ] || fail "build/$arch/bin/zv-hostinfo.exe was not built"
done

# Everything in the prefix that an install could touch: the files and folders of drive C (less
# the temporary folders, where installers unpack themselves) and the registry keys naming us.
snapshot() { # out-file
  wineserver -w
  (cd "$drive" && find . -path './users/*/Temp' -prune -o -path './windows/temp' -prune -o -print | LC_ALL=C sort) >"$1"
  grep -ih 'myzumvoce\|velmor' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | grep '^\[' >>"$1" || true
}

# Runs a Windows program and waits until every process it started has ended.
run() {
  wine "$@" >"$work/run.txt" 2>&1 || { cat "$work/run.txt" >&2; return 1; }
  wineserver -w
}

check_loads() { # arch dll-unix-path what
  dll=$(winepath -w "$2" | tr -d '\r')
  wine "$top/build/$1/bin/zv-hostinfo.exe" "$dll" >"$work/hostinfo.raw" 2>&1 || true
  tr -d '\r' <"$work/hostinfo.raw" >"$work/hostinfo.txt"
  grep -qx 'effect    MyZumvoce' "$work/hostinfo.txt" && grep -qx 'vendor    Velmor, version 1000' "$work/hostinfo.txt" ||
    { cat "$work/hostinfo.txt" >&2; fail "$3 does not load in the $1 zv-hostinfo.exe"; }
}

# Each installed file: its place under drive C (defaults), and whether the build has it.
expected_files() {
  echo "Program Files/VSTPlugins/MyZumvoce.dll"
  echo "Program Files (x86)/VSTPlugins/MyZumvoce.dll"
  for file in user-guide.html user-guide.md "MyZumvoce Factory.fxb" uninstall.exe; do
    echo "Studio/MyZumvoce/$file"
  done
  for picture in $(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$top/docs/user-guide.md"); do
    echo "Studio/MyZumvoce/$picture"
  done
  [ ! -e "$top/build/win64/bin/MyZumvoce.clap" ] || echo "Program Files/Common Files/CLAP/MyZumvoce.clap"
  [ ! -d "$top/build/win64/bin/MyZumvoce.vst3" ] ||
    echo "Program Files/Common Files/VST3/MyZumvoce.vst3/Contents/x86_64-win/MyZumvoce.vst3"
}

# Warm wine up first (a cold wineserver can make the first program hang). `wineserver -w` waits
# until the last program of the prefix has ended and the server with it.
wine cmd /c exit >/dev/null 2>&1
wineserver -w
# The program folder's parent is the user's (as Program Files is): it is there before and after.
mkdir -p "$drive/Studio"
snapshot "$work/before"

# ---- silent install, default VST 2.4 folders ----
run "$setup" /S '/D=C:\Studio\MyZumvoce' || fail "the silent install failed"
expected_files | while read -r file; do
  [ -f "$drive/$file" ] || fail "the installer did not put C:/$file in place"
done
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/MyZumvoce User Guide.lnk" ] ||
  fail "no Start menu entry for the guide"
cmp "$drive/Program Files/VSTPlugins/MyZumvoce.dll" "$top/build/win64/bin/MyZumvoce.dll" ||
  fail "the 64-bit folder does not hold the 64-bit DLL"
cmp "$drive/Program Files (x86)/VSTPlugins/MyZumvoce.dll" "$top/build/win32/bin/MyZumvoce.dll" ||
  fail "the 32-bit folder does not hold the 32-bit DLL"
cmp "$drive/Studio/MyZumvoce/MyZumvoce Factory.fxb" "$top/resources/factory.fxb" || fail "the installed bank is not the factory bank"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\MyZumvoce' /reg:64 >"$work/reg.raw" 2>&1 ||
  { cat "$work/reg.raw" >&2; fail "no uninstall key in the 64-bit registry"; }
tr -d '\r' <"$work/reg.raw" >"$work/reg.txt"
for value in "DisplayName.*MyZumvoce $version" "DisplayVersion.*$version" "Publisher.*Velmor" \
             'UninstallString.*C:\\Studio\\MyZumvoce\\uninstall.exe' 'QuietUninstallString.*/S'; do
  grep -q "$value" "$work/reg.txt" || { cat "$work/reg.txt" >&2; fail "the uninstall key has no $value"; }
done
echo "check-installer: the silent install put every file in place and registered its uninstaller"

check_loads win64 "$drive/Program Files/VSTPlugins/MyZumvoce.dll" "the installed 64-bit DLL"
check_loads win32 "$drive/Program Files (x86)/VSTPlugins/MyZumvoce.dll" "the installed 32-bit DLL"
echo "check-installer: both installed DLLs load from their folders (64-bit, and 32-bit through WoW64)"

# ---- silent uninstall: back to what was there before ----
run "$uninstaller_win" /S || fail "the silent uninstall failed"
snapshot "$work/after"
diff -u "$work/before" "$work/after" >&2 || fail "the uninstaller left the above behind (+) or removed it (-)"
echo "check-installer: the silent uninstall left no file, folder or registry key behind"

# ---- VST 2.4 folders given on the command line ----
run "$setup" /S '/VST64=C:\Studio\VST64' '/VST32=C:\Studio\VST32' '/D=C:\Studio\MyZumvoce' ||
  fail "the silent install into given folders failed"
cmp "$drive/Studio/VST64/MyZumvoce.dll" "$top/build/win64/bin/MyZumvoce.dll" || fail "/VST64= did not set the 64-bit folder"
cmp "$drive/Studio/VST32/MyZumvoce.dll" "$top/build/win32/bin/MyZumvoce.dll" || fail "/VST32= did not set the 32-bit folder"
[ ! -e "$drive/Program Files/VSTPlugins/MyZumvoce.dll" ] || fail "/VST64= still installed into the default folder"
run "$uninstaller_win" /S || fail "the silent uninstall failed"
snapshot "$work/after2"
diff -u "$work/before" "$work/after2" >&2 || fail "the uninstaller of the given folders left the above behind (+)"
echo "check-installer: /VST64= and /VST32= choose the folders; uninstalled, nothing left behind"
