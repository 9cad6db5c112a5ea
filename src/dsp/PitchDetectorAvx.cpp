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
        const __m256d r = _mm256_cvtps_pd(re);
        const __m256d i = _mm256_cvtps_pd(im);
        _mm_storeu_ps(frame + k,
                      _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(i, i)))));
    }
    return k;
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

#endif
