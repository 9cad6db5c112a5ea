// The detector's magnitudes with AVX: PitchDetectorAvx.cpp alone (beside the transform's AVX
// kernel) is compiled for AVX, so nothing of it may run before the processor check.
#pragma once

// Whether the build holds the AVX form (x86 builds).
bool pitchMagnitudesAvxBuiltIn();
// PitchDetector::magnitudes four bins at a time in double: the same operations, so the same
// floats. Returns the first bin it left for the caller (the last few, fewer than four).
int pitchMagnitudesAvx(float* frame, int n);
