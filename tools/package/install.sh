#!/bin/sh
# Copies the Linux plug-in (or its CLAP module) into a host's plug-in folder and says where its
# INI file will be.
# Usage: sh tools/package/install.sh PLUGIN.so|PLUGIN.clap DIR   (`./zv install [DIR]` builds it first)
set -eu
if [ $# -ne 2 ]; then
  sed -n '2,3s/^# \{0,1\}//p' "$0" >&2
  exit 1
fi
plugin=$1 dir=$2
[ -f "$plugin" ] || { echo "install: $plugin does not exist" >&2; exit 1; }
name=$(basename "$plugin")
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Copy beside and rename over: a host that has the old binary loaded keeps its copy intact.
cp "$plugin" "$dir/.$name.new"
mv -f "$dir/.$name.new" "$dir/$name"
echo "Installed $dir/$name"
ini=$dir/${name%.*}.ini
if [ -f "$ini" ]; then
  echo "Its MIDI controller assignments stay in $ini (kept as it was)."
else
  echo "Its MIDI controller assignments will appear in $ini when a host first closes the plug-in."
fi
echo "Edit that file (section [midicc]) only while the host is closed. Rescan plug-ins in your host."
