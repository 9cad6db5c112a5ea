// Compiled for AVX without FMA, so every product and sum is rounded as in the SSE2 form.
#include "PitchDetectorAvx.h"

#if defined(__AVX__)

#include <immintrin.h>

bool pitchMagnitudesAvxBuiltIn()
{
    return true;
}

int pitchMagnitudesAvx(float* frame, int n)
{
    const int half = n / 2;
    int k = 1;
    // Bins k..k+3 read their imaginary parts from frame[n-k-3..n-k], reversed; the squares of
    // floats are exact in double, their sum is rounded once and the square root correctly.
    for (; k + 4 <= half; k += 4) {
        const __m128 re = _mm_loadu_ps(frame + k);
        const __m128 im =
            _mm_shuffle_ps(_mm_loadu_ps(frame + n - k - 3), _mm_loadu_ps(frame + n - k - 3), _MM_SHUFFLE(0, 1, 2, 3));
        _mm_storeu_ps(frame + n - k - 3, _mm_setzero_ps());
        const __m256d r = _mm256_cvtps_pd(re);
        const __m256d i = _mm256_cvtps_pd(im);
        _mm_storeu_ps(frame + k,
                      _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(i, i)))));
    }
    return k;
}

namespace {

// s plus the squares of src[0..7], and their window products src[i] * (0.5f - cosT[i] * 0.5f)
// into dst[0..7].
inline __m256 squaresWindowEight(const float* src, const float* cosT, float* dst, __m256 half, __m256 s)
{
    const __m256 v = _mm256_loadu_ps(src);
    _mm256_storeu_ps(dst, _mm256_mul_ps(v, _mm256_sub_ps(half, _mm256_mul_ps(_mm256_loadu_ps(cosT), half))));
    return _mm256_add_ps(s, _mm256_mul_ps(v, v));
}

} // namespace

float pitchSquaresWindowAvx(const float* src, int count, const float* cosT, float* dst)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
    int i = 0;
    // 32-bit x86 has eight vector registers: two accumulators there, four elsewhere.
#if !defined(__i386__) && !defined(_M_IX86)
    for (; i + 32 <= count; i += 32) {
        s0 = squaresWindowEight(src + i, cosT + i, dst + i, half, s0);
        s1 = squaresWindowEight(src + i + 8, cosT + i + 8, dst + i + 8, half, s1);
        s2 = squaresWindowEight(src + i + 16, cosT + i + 16, dst + i + 16, half, s2);
        s3 = squaresWindowEight(src + i + 24, cosT + i + 24, dst + i + 24, half, s3);
    }
#endif
    for (; i + 16 <= count; i += 16) {
        s0 = squaresWindowEight(src + i, cosT + i, dst + i, half, s0);
        s1 = squaresWindowEight(src + i + 8, cosT + i + 8, dst + i + 8, half, s1);
    }
    for (; i + 8 <= count; i += 8) {
        s0 = squaresWindowEight(src + i, cosT + i, dst + i, half, s0);
    }
    const __m256 s = _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
    const __m128 q = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
    float lanes[4];
    _mm_storeu_ps(lanes, q);
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i) {
        sum += src[i] * src[i];
        dst[i] = src[i] * (0.5f - cosT[i] * 0.5f);
    }
    return sum;
}

#else

bool pitchMagnitudesAvxBuiltIn()
{
    return false;
}

int pitchMagnitudesAvx(float* frame, int n)
{
    (void)frame, (void)n;
    return 1;
}

float pitchSquaresWindowAvx(const float* src, int count, const float* cosT, float* dst)
{
    (void)src, (void)count, (void)cosT, (void)dst;
    return 0.0f;
}

#endif
