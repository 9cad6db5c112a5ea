#!/bin/sh
# Writes an Ardour DSP script, "ZV Voice", that plays a recording while the transport rolls (from
# the session's start): Ardour's DSP scripts cannot open files, so the samples are inside it, as
# 16-bit little-endian PCM in a Lua string. Usage: sh voice-script.sh RAW16 OUT.lua
set -eu
{
  cat <<'HEAD'
ardour { ["type"] = "dsp", name = "ZV Voice", category = "Utility", license = "MIT", author = "Velmor",
         description = [[Plays the recording it holds from the session's start while the transport rolls.]] }
function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end
HEAD
  printf 'local voice = "'
  od -An -v -tu1 "$1" | awk '{ for (i = 1; i <= NF; i++) printf "\\%d", $i }'
  printf '"\n'
  cat <<'RUN'
function dsp_run (ins, outs, n_samples)
  local out = outs[1]:array()
  local start = Session:transport_sample()
  local rolling = Session:transport_rolling()
  for i = 1, n_samples do
    local at = (start + i - 1) * 2
    if rolling and at >= 0 and at + 2 <= #voice then
      out[i] = string.unpack("<i2", voice, at + 1) / 32768.0
    else
      out[i] = 0
    end
  end
end
RUN
} >"$2"
