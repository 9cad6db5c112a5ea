#!/bin/sh
# Copies the Linux VST 3 bundle into a host's VST 3 folder and says where its INI file will be.
# Usage: sh tools/package/install-vst3.sh MyZumvoce.vst3 DIR   (`./zv install [DIR]` builds it first)
set -eu
if [ $# -ne 2 ]; then
  sed -n '2,3s/^# \{0,1\}//p' "$0" >&2
  exit 1
fi
bundle=$1 dir=$2
module=Contents/x86_64-linux/MyZumvoce.so
info=Contents/Resources/moduleinfo.json
[ -f "$bundle/$module" ] && [ -f "$bundle/$info" ] || { echo "install: $bundle is not a complete bundle" >&2; exit 1; }
target=$(mkdir -p "$dir" && cd "$dir" && pwd)/MyZumvoce.vst3
# File by file into the bundle that may be there: the INI file beside the module stays, and a
# host that has the old module loaded keeps its copy intact.
for file in $module $info; do
  mkdir -p "$(dirname "$target/$file")"
  cp "$bundle/$file" "$target/$file.new"
  mv -f "$target/$file.new" "$target/$file"
done
echo "Installed $target"
ini=$target/Contents/x86_64-linux/MyZumvoce.ini
if [ -f "$ini" ]; then
  echo "Its MIDI controller assignments stay in $ini (kept as it was)."
else
  echo "Its MIDI controller assignments will appear in $ini when a host first closes the plug-in."
fi
