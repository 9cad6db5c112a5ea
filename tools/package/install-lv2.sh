#!/bin/sh
# Copies the LV2 bundle into a folder LV2 hosts search and says where its INI file will be.
# Usage: sh tools/package/install-lv2.sh MyZumvoce.lv2 DIR   (`./zv install [DIR]` builds it first)
set -eu
if [ $# -ne 2 ]; then
  sed -n '2,3s/^# \{0,1\}//p' "$0" >&2
  exit 1
fi
bundle=$1 dir=$2
files="manifest.ttl MyZumvoce.ttl presets.ttl MyZumvoce.so MyZumvoce_ui.so"
for file in $files; do
  [ -f "$bundle/$file" ] || { echo "install: $bundle is not a complete bundle (no $file)" >&2; exit 1; }
done
target=$(mkdir -p "$dir" && cd "$dir" && pwd)/MyZumvoce.lv2
mkdir -p "$target"
# File by file into the bundle that may be there: the INI file inside it stays, and a host that
# has the old modules loaded keeps its copies intact.
for file in $files; do
  cp "$bundle/$file" "$target/.$file.new"
  mv -f "$target/.$file.new" "$target/$file"
done
echo "Installed $target"
ini=$target/MyZumvoce.ini
if [ -f "$ini" ]; then
  echo "Its MIDI controller assignments stay in $ini (kept as it was)."
else
  echo "Its MIDI controller assignments will appear in $ini when a host first closes the plug-in."
fi
