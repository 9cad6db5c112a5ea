#!/bin/sh
# zv-render's test cases, one per run: sh render-tests.sh CASE RENDER WAVCHECK FAKE WORKDIR
# RENDER is zv-render, WAVCHECK zv-wavcheck, FAKE the logging stand-in plug-in; WORKDIR is
# emptied first and holds every file the case makes.
set -u
name=$1 render=$2 wavcheck=$3 fake=$4 work=$5
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# zv-render with these arguments must succeed.
run() {
  "$render" "$@" >stdout.txt 2>stderr.txt || {
    cat stderr.txt >&2
    fail "zv-render $* exited $?"
  }
}

check() {
  "$wavcheck" "$@" || fail "zv-wavcheck $*"
}

# expect CODE TEXT ARGS...: zv-render ARGS exits with CODE and says TEXT (fixed text) on stderr.
expect() {
  code=$1 text=$2
  shift 2
  "$render" "$@" >stdout.txt 2>stderr.txt
  got=$?
  [ "$got" -eq "$code" ] || {
    cat stderr.txt >&2
    fail "zv-render $* exited $got, expected $code"
  }
  [ -z "$text" ] || grep -qF -- "$text" stderr.txt || {
    cat stderr.txt >&2
    fail "zv-render $*: stderr does not say \"$text\""
  }
  echo "ok: zv-render $* -> $code: $(head -n 1 stderr.txt)"
}

# The log of the stand-in plug-in must hold no broken request.
no_errors_logged() {
  if grep -q '^ERROR' log.txt; then
    grep '^ERROR' log.txt | head -n 5 >&2
    fail "the plug-in saw requests a host must not make"
  fi
}

use_fake() {
  ZV_PLUGIN=$fake ZV_FAKE_LOG=$work/log.txt
  export ZV_PLUGIN ZV_FAKE_LOG
}

case "$name" in
vst3_same_as_vst2)
  # The VST 3 bundle beside the renderer, driven as a VST 3 host drives it, gives the VST 2.4
  # binary's file byte for byte: program, parameter and control changes (controller 19 moves
  # three parameters through the module's MIDI mapping) included.
  bundle=$(dirname "$render")/MyZumvoce.vst3
  [ -d "$bundle" ] || fail "no VST 3 bundle at $bundle"
  run --program LowTone --set Mix=0.8 --cc 19=100@0.5s --cc 7=90@1s --block 300 -o vst2.wav
  (
    ZV_PLUGIN=$bundle
    export ZV_PLUGIN
    run --program LowTone --set Mix=0.8 --cc 19=100@0.5s --cc 7=90@1s --block 300 -o vst3.wav
  ) || exit 1
  grep -q "LowTone" stdout.txt stderr.txt || fail "the VST 3 run does not name the program"
  cmp vst2.wav vst3.wav || fail "the VST 3 bundle renders otherwise than the VST 2.4 binary"
  run --program LowTone --set Mix=0.8 --block 300 -o plain.wav
  if cmp -s plain.wav vst3.wav; then fail "the control changes made no difference"; fi
  ;;
phrase_default)
  # The built-in phrase, written alone and through the plug-in at the default settings.
  run --write-phrase phrase.wav -o buzz.wav
  frames=$("$wavcheck" frames phrase.wav) || fail "phrase.wav unreadable"
  check expect phrase.wav --float --rate 44100 --channels 1 --min-frames $((8 * 44100)) \
    --max-frames $((12 * 44100)) --max-peak 0.99 --min-rms 0.01
  check expect buzz.wav --float --rate 44100 --channels 2 --frames $((frames + 22050)) --max-peak 1.0 \
    --min-rms 0.003
  # Without writing the phrase first: the same rendering, sample for sample.
  run --quiet -o again.wav
  [ ! -s stdout.txt ] || fail "--quiet printed: $(cat stdout.txt)"
  cmp -s buzz.wav again.wav || fail "two renderings of the phrase differ"
  ;;
phrase_pcm16)
  run --pcm16 --tail 0 --write-phrase phrase16.wav -o buzz16.wav
  frames=$("$wavcheck" frames phrase16.wav) || fail "phrase16.wav unreadable"
  check expect phrase16.wav --pcm16 --channels 1 --min-rms 0.01
  check expect buzz16.wav --pcm16 --rate 44100 --channels 2 --frames "$frames" --max-peak 1.0 --min-rms 0.003
  ;;
rates_and_channels)
  check make mono48.wav 48000 1 48017
  check make stereo48.wav 48000 2 48017 --pcm16
  run mono48.wav mono48-out.wav
  check expect mono48-out.wav --float --rate 48000 --channels 2 --frames $((48017 + 24000)) --max-peak 1.0
  run --tail 0 --pcm16 stereo48.wav -o stereo48-out.wav
  check expect stereo48-out.wav --pcm16 --rate 48000 --channels 2 --frames 48017 --max-peak 1.0
  run --tail 1.25 --block 4096 stereo48.wav stereo48-long.wav
  check expect stereo48-long.wav --rate 48000 --channels 2 --frames $((48017 + 60000)) --max-peak 1.0
  ;;
odd_files)
  # Files a careless reader trips over: empty, one frame, very low and high rates, six channels.
  check make empty.wav 44100 2 0
  run empty.wav empty-out.wav
  check expect empty-out.wav --rate 44100 --channels 2 --frames 22050 --max-peak 1.0
  run --tail 0 empty.wav empty-no-tail.wav
  check expect empty-no-tail.wav --channels 2 --frames 0
  check make one.wav 44100 1 1
  run --tail 0 --block 65536 one.wav one-out.wav
  check expect one-out.wav --channels 2 --frames 1 --max-peak 1.0
  check make low.wav 8000 1 8000
  run low.wav low-out.wav
  check expect low-out.wav --rate 8000 --channels 2 --frames 12000 --max-peak 1.0
  check make high.wav 192000 2 96000
  run high.wav high-out.wav
  check expect high-out.wav --rate 192000 --channels 2 --frames 192000 --max-peak 1.0
  check make six.wav 44100 6 22050
  run six.wav six-out.wav
  check expect six-out.wav --rate 44100 --channels 2 --frames 44100 --max-peak 1.0
  ;;
mix_zero_passes_input)
  # With Mix 0 the plug-in passes its input through a gain of 2.5 x Vol and a soft clip that
  # leaves quiet samples alone: at Vol 0.4 a quiet input comes out as it went in (but for the
  # +-1e-20 that keeps denormals away), then the tail is silence.
  check make quiet.wav 44100 2 30000 --amplitude 0.5
  for block in 512 1 333; do
    run --set Mix=0 --set vol=0.4 --block $block quiet.wav out-$block.wav
    check same out-$block.wav quiet.wav --tolerance 1e-6
  done
  check make quiet-mono.wav 44100 1 30000 --amplitude 0.5
  run --set mix=0 --set Vol=0.4 quiet-mono.wav mono-out.wav
  check same mono-out.wav quiet-mono.wav --tolerance 1e-6
  check make quiet-six.wav 48000 6 30000 --amplitude 0.5
  run --set Mix=0 --set Vol=0.4 quiet-six.wav six-out.wav
  check same six-out.wav quiet-six.wav --tolerance 1e-6
  ;;
host_order_and_events)
  # What the plug-in is told, in which order: rate and block size while suspended, the program
  # before the parameters, the parameters in the order given, and each control change before
  # the block holding its time at its offset inside that block (1.5 s is frame 66150, in the
  # block from 66048; 0.01161 s rounds to frame 512, the start of the second block).
  use_fake
  check make in.wav 44100 2 88200
  run --set beta=0.25 --program second --set ALPHA=1 --set Beta=0.5 --cc 7=127@1.5s --cc 10=64@0 \
    --cc 1=5@0.01161s --cc 1=6@0.01161 --cc 3=3@60 in.wav out.wav
  cat >expected.txt <<'EOF'
open
samplerate 44100
blocksize 512
program 1
parameter 1 = 250/1000
parameter 0 = 1000/1000
parameter 1 = 500/1000
mains 1
start
event 10=64 frame 0 delta 0
event 1=5 frame 512 delta 0
event 1=6 frame 512 delta 0
event 7=127 frame 66150 delta 102
stop
processed 110250 frames in 216 calls, the largest 512
mains 0
close
EOF
  diff expected.txt log.txt >&2 || fail "the plug-in was driven otherwise than expected (diff above)"
  grep -q "3=3 at 60.00 s" stderr.txt || fail "no warning about the control change after the end"
  grep -q "Second" stdout.txt || fail "the summary does not name the program: $(cat stdout.txt)"
  check same out.wav in.wav --tolerance 0
  ;;
host_blocks_and_channels)
  # The stand-in copies input to output, so the output must be the input exactly, then silence,
  # whatever the block size and however the file's channels are laid out.
  use_fake
  check make mono.wav 44100 1 1000
  check make stereo.wav 22050 2 1000 --pcm16
  check make six.wav 96000 6 1000
  for input in mono stereo six; do
    for block in 1 777 65536; do
      run --block $block --tail 0.1 $input.wav out.wav
      no_errors_logged
      grep -qx "blocksize $block" log.txt || fail "the plug-in was not told block size $block"
      check same out.wav $input.wav --tolerance 0
    done
  done
  ;;
cli_help_version)
  "$render" --help >help.txt 2>&1 || fail "--help exited $?"
  for text in "Usage: zv-render" "--program N|NAME" "--set NAME=VALUE" "--cc CC=VALUE@TIME" "--block N" \
    "--tail SECONDS" "--pcm16" "--write-phrase FILE" "Exit codes" "Examples"; do
    grep -qF -- "$text" help.txt || fail "--help does not mention $text"
  done
  [ "$("$render" --version)" = "zv-render ${ZV_VERSION:?}" ] || fail "--version printed $("$render" --version)"
  ;;
error_missing_input)
  expect 2 "no-such-file.wav" no-such-file.wav out.wav
  [ ! -e out.wav ] || fail "an output file was left behind"
  ;;
error_unreadable_input)
  printf 'this is no sound\n' >text.wav
  expect 2 "cannot read text.wav: " text.wav out.wav
  grep -qiE "format|recogni|supported" stderr.txt || fail "libsndfile's reason is missing: $(cat stderr.txt)"
  mkdir folder.wav
  expect 2 "folder.wav" folder.wav out.wav
  ;;
error_unknown_option)
  expect 1 "unknown option --frobnicate" --frobnicate -o out.wav
  expect 1 "unknown option -x" -x -o out.wav
  expect 1 "takes no value" --pcm16=yes -o out.wav
  ;;
error_unknown_parameter)
  expect 1 "Vol, Bal, Mod, BndRng, Sens, Color, Mix" --set Volume=0.5 -o out.wav
  grep -qF '"Volume"' stderr.txt || fail "the unknown name is not named"
  [ ! -e out.wav ] || fail "an output file was left behind"
  ;;
error_parameter_value)
  for setting in Mix=1.5 Mix=-0.1 Mix=abc Mix= =0.5 Mix Mix=nan Mix=inf Mix=0.5x; do
    expect 1 "--set" --set "$setting" -o out.wav
  done
  expect 1 "within 0..1" --set Mix=1.5 -o out.wav
  expect 0 "" --quiet --tail 0 --set Mix=1 --set Sens=0 -o out.wav
  ;;
error_unknown_program)
  expect 1 "Default" --program Nope -o out.wav
  grep -qF "LowTone" stderr.txt && grep -qF "HighTone" stderr.txt || fail "the program names are not listed"
  grep -qF "0..15" stderr.txt || fail "the program numbers are not given"
  expect 1 "unknown program" --program 16 -o out.wav
  expect 1 "unknown program" --program -1 -o out.wav
  # Names match whatever their case; numbers run up to the last program.
  expect 0 "" --quiet --tail 0 --program lowtone -o out.wav
  expect 0 "" --quiet --tail 0 --program 15 -o out.wav
  ;;
error_bad_cc)
  for cc in 128=1@1 7=128@1 -1=1@1 7=-1@1 7=1 7@1 7=1@ 7=1@-1 7=1@1x 7=1@1ss x=1@1 7=1@1@2 7.5=1@1 ""; do
    expect 1 "--cc" --cc "$cc" -o out.wav
  done
  expect 1 "outside 0..127" --cc 7=128@1 -o out.wav
  ;;
error_bad_numbers)
  for args in "--block 0" "--block 65537" "--block 12x" "--block 1.5" "--tail -1" "--tail 61" "--tail abc"; do
    # shellcheck disable=SC2086 # the option and its value are two words
    expect 1 "${args%% *}" $args -o out.wav
  done
  expect 1 "--block" -o out.wav --block
  ;;
error_no_output)
  check make in.wav 44100 1 100
  expect 1 "no output file" in.wav
  expect 1 "nothing to do" --quiet
  expect 1 "too many file names" in.wav a.wav b.wav
  expect 1 "two outputs" in.wav a.wav -o b.wav
  expect 1 "same file" --write-phrase x.wav -o x.wav
  ;;
error_unwritable_output)
  check make in.wav 44100 2 1000
  cp in.wav before.wav
  expect 3 "missing-folder/out.wav" in.wav missing-folder/out.wav
  expect 3 "missing-folder/phrase.wav" --write-phrase missing-folder/phrase.wav
  expect 3 "it is the input" in.wav ./in.wav
  cmp -s in.wav before.wav || fail "the input was overwritten"
  ;;
clap_module_same_output)
  # The CLAP module renders what the VST 2.4 binary renders, sample for sample, with a program,
  # parameter settings and controller moves, at another rate and block size too.
  clap=$(dirname "$render")/MyZumvoce.clap
  [ -f "$clap" ] || fail "no CLAP module beside zv-render"
  check make voice48.wav 48000 2 72000
  for args in "--program LowTone --set Mix=0.8 --set Mod=0.3 --cc 7=127@1.5s --cc 19=20@3s -o" \
              "--block 333 --set Color=0.9 --cc 7=30@0.5s voice48.wav"; do
    run $args vst.wav
    ZV_PLUGIN=$clap run $args clap.wav
    grep -qF "clap.wav" stdout.txt || fail "zv-render said nothing of the CLAP rendering"
    cmp -s vst.wav clap.wav || fail "the CLAP module renders otherwise than the VST 2.4 binary: $args"
  done
  ZV_PLUGIN=$clap expect 1 "LowTone" --program NoSuchProgram -o out.wav
  ;;
error_plugin)
  export ZV_PLUGIN
  ZV_PLUGIN=$work/nothing.so
  expect 4 "nothing.so" -o out.wav
  printf 'no library\n' >text.so
  ZV_PLUGIN=$work/text.so
  expect 4 "text.so" -o out.wav
  [ ! -e out.wav ] || fail "an output file was left behind"
  ;;
*)
  fail "no test case $name"
  ;;
esac
echo "passed: $name"
