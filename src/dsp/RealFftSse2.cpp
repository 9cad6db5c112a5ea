// The transform four lanes at a time with SSE2 (the steps are in RealFftSse2Steps.h).

#include "RealFftKernel.h"

#if defined(__SSE2__) && !defined(ZV_FFT_SCALAR)

#include "RealFftSse2Steps.h"

namespace {

class RealFftSse2 final : public RealFftKernel {
public:
    const char* name() const override { return "sse2"; }

    void window(const RealFft& tables, int n, float* data) const override
    {
        // window4 takes four values per step, so n = 2 would run past the end; larger powers of
        // two divide evenly.
        if (n < 4) {
            realFftScalarKernel().window(tables, n, data);
            return;
        }
        window4(tables.cosTable, n, data);
    }

    void forward(const RealFft& tables, int n, float* data) const override
    {
        // Below this length the twiddles and the tile list are not built, so the vector steps
        // would have nothing to read.
        if (n < kRealFftMinVectorLength) {
            realFftScalarKernel().forward(tables, n, data);
            return;
        }
        const float* cosT = tables.cosTable;
        const float* sinT = tables.sinTable;
        const int N = n / 2;
        float* re = data;
        float* im = data + N;
        reverseFirstLevels(n, tables.bitRev + n, data);
        const float* tw = sinT + n;
        const int top = realFftTopQuarter(N);
        for (int m = 4; m <= top; m *= 4) {
            forwardPass4(re, im, N, m, tw);
            tw += 4 * m;
        }
        // The combined sweep includes the post-pass, so falling through would apply it twice.
        if (4 * top < N) {
            forwardHalfLevelSplit(n, cosT, sinT, data, tw);
            return;
        }
        splitEdges(n, cosT, sinT, data);
        // For n = 32, the one step k = 4 handles bins 4..7 with 9..12; the edges cover 0..3,
        // 13..15 and 16, which leaves bin 8, its own mirror, to splitOne.
        for (int k = 4; k < N / 2; k += 4) {
            splitFour(n, cosT, sinT, data, k);
        }
        splitOne(n, cosT, sinT, data, N / 2);
    }

    void inverse(const RealFft& tables, int n, float* data) const override
    {
        if (n < kRealFftMinVectorLength) {
            realFftScalarKernel().inverse(tables, n, data);
            return;
        }
        const float* cosT = tables.cosTable;
        const float* sinT = tables.sinTable;
        const int N = n / 2;
        float* re = data;
        float* im = data + N;
        // The pre-pass yields twice the half-length spectrum, so the scale is 1 / n and not 1 / N.
        const float f = 1.0f / static_cast<float>(n);
        const int top = realFftTopQuarter(N);
        // The rows lie in memory from the smallest span up, but the inverse runs from the largest
        // down, so their starts are noted here and taken back in reverse. An int length needs at
        // most 13 entries.
        const float* rows[16];
        int passes = 0;
        const float* tw = sinT + n;
        for (int m = 4; m <= top; m *= 4) {
            rows[passes++] = tw;
            tw += 4 * m;
        }
        // After the loop tw points just past the radix-4 rows, where the single level's twiddles
        // begin.
        if (4 * top < N) {
            joinInverseHalfLevel(n, cosT, sinT, data, tw, f);
        } else {
            joinEdges(n, cosT, sinT, data, f);
            const __m128 scale = _mm_set1_ps(f);
            for (int k = 4; k < N / 2; k += 4) {
                joinFour(n, cosT, sinT, data, k, scale);
            }
            joinOne(n, cosT, sinT, data, N / 2, f);
        }
        for (int m = top; m >= 4; m /= 4) {
            inversePass4(re, im, N, m, rows[--passes]);
        }
        lastLevelsReverse(n, tables.bitRev + n, data);
    }
};

const RealFftSse2 sse2Kernel;

} // namespace

const RealFftKernel* realFftSse2Kernel()
{
    return &sse2Kernel;
}

#else

// A null result makes realFftBestKernel go on to the scalar kernel.
const RealFftKernel* realFftSse2Kernel()
{
    return nullptr;
}

#endif
