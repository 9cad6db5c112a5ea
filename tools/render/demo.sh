#!/bin/sh
# The renderer's demo: writes the built-in sung phrase, renders it through the plug-in, and,
# where sox is installed, draws a spectrogram of each.
# Usage: sh tools/render/demo.sh BIN_DIR OUT_DIR
#   BIN_DIR  the build's bin folder (zv-render and the plug-in side by side)
#   OUT_DIR  where phrase.wav, buzz.wav and the pictures go (made if missing)
set -eu
if [ $# -ne 2 ]; then
  sed -n '2,6s/^# \{0,1\}//p' "$0" >&2
  exit 1
fi
bin=$1 out=$2
mkdir -p "$out"

"$bin/zv-render" --write-phrase "$out/phrase.wav"
"$bin/zv-render" "$out/phrase.wav" "$out/buzz.wav"
files="$out/phrase.wav $out/buzz.wav"

if command -v sox >/dev/null 2>&1; then
  sox -V1 "$out/phrase.wav" -n spectrogram -o "$out/phrase.png" -t "MyZumvoce demo: the sung phrase (input)" \
    -x 1200 -y 400 -z 80
  sox -V1 "$out/buzz.wav" -n spectrogram -o "$out/buzz.png" -t "MyZumvoce demo: the phrase through the plug-in" \
    -x 1200 -y 400 -z 80
  files="$files $out/phrase.png $out/buzz.png"
else
  echo "sox is not installed: no spectrograms" >&2
fi

echo "Demo files:"
for file in $files; do
  echo "  $file"
done
