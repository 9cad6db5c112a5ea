# Reads a recording's true pitch (time,f0 every 5 ms) and then the pitch printer's lines of a
# rendering (time_s,period_samples,f0_hz). For every analysis where both have a pitch, it checks
# that the rendering's is within a semitone of the truth, the truth taken OFFSET seconds later
# (where the rendered part starts in the recording). Prints "analyses agreeing".
BEGIN { FS = "," }
FNR == 1 { file++; next }
file == 1 { truth[sprintf("%.3f", $1 - offset)] = $2; next }
$2 > 0 {
  t = sprintf("%.3f", int($1 * 200 + 0.5) / 200)
  if (!(t in truth) || truth[t] <= 0) next
  both++
  cents = 1200 * log($3 / truth[t]) / log(2)
  if (cents < 0) cents = -cents
  if (cents < 100) agreeing++
}
END { printf "%d %d\n", both, agreeing }
