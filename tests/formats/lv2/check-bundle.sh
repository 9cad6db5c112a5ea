#!/bin/sh
# The LV2 bundle as third-party tools see it: its Turtle files validated against the LV2 schemas,
# and a sung recording rendered by lv2apply (lilv's own host), which must give bit for bit what
# the VST 2.4 binary gives through zv-render.
# Usage: check-bundle.sh BUNDLE RENDER WAVCHECK RECORDING WORKDIR
set -eu
bundle=$1 render=$2 wavcheck=$3 recording=$4 work=$5
uri=https://velmor.com/plugins/myzumvoce
fail() { echo "check-bundle: $*" >&2; exit 1; }

# The schemas and vocabularies of everything LV2 that Debian installs, and our files against them.
specs=$(find /usr/lib/lv2 -name '*.ttl')
[ -n "$specs" ] || fail "no LV2 vocabularies in /usr/lib/lv2: install lv2-dev"
report=$(sord_validate $specs "$bundle"/*.ttl 2>&1) || fail "sord_validate failed: $report"
echo "$report" | tail -n 1
echo "$report" | grep -q "Found 0 errors" || fail "the description does not validate: $report"

rm -rf "$work"
mkdir -p "$work"
sox "$recording" -c 2 -e floating-point -b 32 "$work/voice.wav"
# A module built with the sanitizers needs their runtime in the host before it: ZV_HOST_PRELOAD.
LV2_PATH=$(dirname "$bundle") LD_PRELOAD=${ZV_HOST_PRELOAD:-} ASAN_OPTIONS=detect_leaks=0 lv2apply -i "$work/voice.wav" -o "$work/lv2apply.wav" "$uri" \
  || fail "lv2apply could not render through $uri"
"$render" "$work/voice.wav" "$work/vst2.wav" >/dev/null || fail "zv-render failed"
"$wavcheck" expect "$work/lv2apply.wav" --channels 2 --min-rms 0.01 || fail "lv2apply gave no tone"
"$wavcheck" prefix "$work/lv2apply.wav" "$work/vst2.wav" || fail "lv2apply's render differs from the VST 2.4 one"
echo "check-bundle: lv2apply renders $recording as the VST 2.4 binary does"
