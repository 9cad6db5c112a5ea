#!/bin/sh
# Renders a sung recording through the plug-in in real hosts, headless, and checks that the
# output is the plug-in's tone (far more energy above 4 kHz than the voice has) and that its pitch
# follows the singer's true pitch (tests/data/voice/*.f0.csv), read by zv-pitchprint.
#   Ardour 7: a new session through its Lua session tool (ardour7-lua) with the dummy audio back
#   end, once per format: LV2 bundle, Linux VST 2.4 binary, and VST3 once the build has it.
#   LMMS 1.2: the 32-bit Windows DLL in the effect chain of a sample track, through LMMS's VST
#   host under wine (the 32-bit LMMS, whose amd64 build has no VST host, unpacked by ./zv hosts
#   into build/hosts/lmms-i386), rendered with `lmms render` under xvfb-run.
# Usage: sh tests/hosts/check-hosts.sh   (`./zv hosts` installs the hosts and builds first)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
here=$top/tests/hosts
bin=$top/build/linux/bin
recording=$top/tests/data/voice/vocadito1_p1
start=0.5 seconds=2.5 # the sung part rendered
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

fail() {
  echo "check-hosts: FAILED: $*" >&2
  exit 1
}

# The share of a file's level above 4 kHz: the voice has little there, the buzz a lot.
high_share() {
  all=$(sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
  high=$(sox "$1" -n sinc 4000 stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
  awk -v a="$all" -v h="$high" 'BEGIN { printf "%.3f\n", (a > 0 ? h / a : 0) }'
}

# Checks a host's rendering against the recording.
check_rendering() { # wav what
  [ -f "$1" ] || fail "$2 wrote no file"
  share=$(high_share "$1")
  awk -v s="$share" -v v="$voice_share" 'BEGIN { exit !(s > 2 * v) }' ||
    fail "$2: the output is not the tone (share above 4 kHz $share, the voice's $voice_share)"
  "$bin/zv-pitchprint" "$1" >"$work/pitch.csv"
  set -- "$1" "$2" $(awk -v offset="$start" -f "$here/pitch-follows.awk" "$recording.f0.csv" "$work/pitch.csv")
  both=$3 agreeing=$4
  [ "$both" -ge 200 ] || fail "$2: only $both analyses with a pitch in both the output and the truth"
  [ $((agreeing * 100)) -ge $((both * 90)) ] ||
    fail "$2: the output's pitch is within a semitone of the true pitch in only $agreeing of $both analyses"
  echo "check-hosts: $2: the tone (share above 4 kHz $share, the voice's $voice_share); its pitch within a semitone of the singer's in $agreeing of $both analyses"
}

sox "$recording.wav" "$work/voice.wav" trim "$start" "$seconds"
voice_share=$(high_share "$work/voice.wav")
frames=$(soxi -s "$work/voice.wav")

# ---- Ardour ----
# format (Ardour's plug-in type), what the build must have, the scanner that indexes it (- none)
ardour_formats="LV2 build/linux/lv2/MyZumvoce.lv2 -
LXVST build/linux/bin/MyZumvoce.so ardour-vst-scanner
VST3 build/linux/bin/MyZumvoce.vst3 ardour-vst3-scanner"
command -v ardour7-lua >/dev/null 2>&1 || fail "ardour7-lua is missing (Debian package ardour; ./zv hosts installs it)"
# Ardour's settings, caches and the DSP script in scratch folders, not the user's.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME"
sox "$work/voice.wav" -t s16 -e signed-integer -L "$work/voice.raw"
sh "$here/voice-script.sh" "$work/voice.raw" "$XDG_CONFIG_HOME/ardour7/scripts/zv_voice.lua"
echo "$ardour_formats" | while read -r format source scanner; do
  if [ ! -e "$top/$source" ]; then
    echo "check-hosts: Ardour $format: $source is not built, left out"
    continue
  fi
  if [ "$scanner" != - ]; then
    LD_LIBRARY_PATH=/usr/lib/ardour7 "/usr/lib/ardour7/$scanner" -q -f "$top/$source" ||
      fail "Ardour's $scanner cannot index $source"
  fi
  out=$work/ardour-$format
  ZV_SESSION=$out/session ZV_FORMAT=$format ZV_PLUGIN=MyZumvoce ZV_FRAMES=$frames ZV_OUT=$out ZV_NAME=render \
    LV2_PATH="$top/build/linux/lv2" LXVST_PATH="$top/build/linux/bin" VST3_PATH="$top/build/linux/bin" \
    timeout 600 ardour7-lua "$here/ardour-render.lua" >"$work/ardour.log" 2>&1 </dev/null || true
  grep -q '^zv: exported' "$work/ardour.log" || { cat "$work/ardour.log" >&2; fail "Ardour $format did not render"; }
  check_rendering "$out/render.wav" "Ardour 7, $format"
done
# ---- LMMS ----
lmms=$top/build/hosts/lmms-i386
[ -x "$lmms/usr/bin/lmms" ] || fail "no 32-bit LMMS in build/hosts/lmms-i386 (./zv hosts unpacks it)"
[ -f "$top/build/win32/bin/MyZumvoce.dll" ] || fail "build/win32/bin/MyZumvoce.dll is missing: build the win32 preset"
sed -e "s|@PLUGIN@|$top/build/win32/bin/MyZumvoce.dll|" -e "s|@VOICE@|$work/voice.wav|" \
  "$here/lmms-voice.mmp" >"$work/voice.mmp"
mkdir -p "$work/home"
(
  # LMMS's settings in a scratch home; the plug-in under wine in the 32-bit prefix of the tests.
  export HOME="$work/home" WINEPREFIX="$top/build/wine32" WINEARCH=win32 WINEDEBUG=-all
  export LD_LIBRARY_PATH="$lmms/usr/lib/i386-linux-gnu:$lmms/usr/lib/i386-linux-gnu/lmms"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  timeout 600 xvfb-run -a "$lmms/usr/bin/lmms" --allowroot render "$work/voice.mmp" -f wav -o "$work/lmms.wav" \
    </dev/null >"$work/lmms.log" 2>&1 || true
  wineserver -k 2>/dev/null || true
)
grep -q 'inputs: 2  output: 2' "$work/lmms.log" || { cat "$work/lmms.log" >&2; fail "LMMS did not load the 32-bit DLL"; }
check_rendering "$work/lmms.wav" "LMMS 1.2, VST 2.4 32-bit DLL under wine"

echo "check-hosts: every host renders the plug-in and the tone follows the voice"
