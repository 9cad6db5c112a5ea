// The detector's magnitudes and window with AVX: PitchDetectorAvx.cpp alone (beside the transform's AVX
// kernel) is compiled for AVX, so nothing of it may run before the processor check.
#pragma once

// Whether the build holds the AVX form (x86 builds).
bool pitchMagnitudesAvxBuiltIn();
// PitchDetector::magnitudes four bins at a time in double: the same operations, so the same
// floats, and each bin's imaginary part set to 0 once read. Returns the first bin it left for
// the caller (the last few, fewer than four).
int pitchMagnitudesAvx(float* frame, int n);
// dst[i] = src[i] * (0.5f - cosT[i] * 0.5f) for i < count (the transform's window products),
// and the sum of the squares of src[0..count-1] in partial sums, in any order.
float pitchSquaresWindowAvx(const float* src, int count, const float* cosT, float* dst);
