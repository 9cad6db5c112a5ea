// The plain radix-2 real-input algorithm (Sorensen, Jones, Heideman and Burrus): decimation in
// time forward, decimation in frequency inverse, one value at a time.

#include "RealFftKernel.h"

namespace {

// Bit reversal is its own inverse, so swapping only when i < j moves each pair once; without the
// test a second swap would undo the first. Indices 0 and n - 1 map to themselves and are skipped.
void permute(int n, const int* bitRev, float* data)
{
    for (int i = 1; i < n - 1; ++i) {
        const int j = bitRev[i];
        if (i < j) {
            const float t = data[i];
            data[i] = data[j];
            data[j] = t;
        }
    }
}

class RealFftScalar final : public RealFftKernel {
public:
    const char* name() const override { return "scalar"; }

    void window(const RealFft& tables, int n, float* data) const override
    {
        const float* cosT = tables.cosTable;
        for (int i = 0; i < n; ++i) {
            data[i] *= 0.5f - cosT[i] * 0.5f;
        }
    }

    void forward(const RealFft& tables, int n, float* data) const override
    {
        const float* cosT = tables.cosTable;
        const float* sinT = tables.sinTable;
        permute(n, tables.bitRev, data);
        // Each round merges two packed spectra of h values, even samples first, into one of s
        // values: real parts ascend from b, and the negated imaginary part of bin k sits at b + s
        // - k.
        for (int s = 2; s <= n; s *= 2) {
            const int h = s / 2;
            const int q = s / 4;
            const int step = n / s;
            for (int b = 0; b < n; b += s) {
                const float t = data[b + h];
                data[b + h] = data[b] - t;
                data[b] = data[b] + t;
                // Bin q needs no work, because its twiddle is -i and both its values already lie
                // in their slots. For s = 8, k = 1 updates slots 1, 3, 5 and 7, while 2 and 6 stay
                // as they are.
                for (int k = 1; k < q; ++k) {
                    const float c = cosT[k * step];
                    const float d = sinT[k * step];
                    const float a = data[b + s - k];
                    const float e = data[b + h + k];
                    const float t1 = a * c + e * d;
                    const float t2 = e * c - a * d;
                    const float old = data[b + h - k];
                    data[b + h + k] = t1 - old;
                    data[b + s - k] = t1 + old;
                    // The difference must be stored first, since the next line overwrites data[b +
                    // k].
                    data[b + h - k] = data[b + k] - t2;
                    data[b + k] = data[b + k] + t2;
                }
            }
        }
    }

    void inverse(const RealFft& tables, int n, float* data) const override
    {
        const float* cosT = tables.cosTable;
        const float* sinT = tables.sinTable;
        // Bins 0 and n / 2 occur once in the full spectrum, while every other stored bin also
        // stands for its conjugate; halving them lets one scale of 2 / n serve all the values.
        data[0] *= 0.5f;
        data[n / 2] *= 0.5f;
        for (int s = n; s >= 2; s /= 2) {
            const int h = s / 2;
            const int q = s / 4;
            const int step = n / s;
            for (int b = 0; b < n; b += s) {
                const float a = data[b];
                const float e = data[b + h];
                data[b] = a + e;
                data[b + h] = a - e;
                for (int k = 1; k < q; ++k) {
                    const float c = cosT[k * step];
                    const float d = sinT[k * step];
                    const float x1 = data[b + k];
                    const float x2 = data[b + h - k];
                    const float x3 = data[b + s - k];
                    const float x4 = data[b + h + k];
                    data[b + k] = x1 + x2;
                    data[b + h - k] = x3 - x4;
                    data[b + h + k] = (x3 + x4) * d + (x1 - x2) * c;
                    data[b + s - k] = (x3 + x4) * c - (x1 - x2) * d;
                }
            }
        }
        // Running the levels from large to small leaves the samples in bit-reversed order, so the
        // permutation comes last here and first in forward.
        permute(n, tables.bitRev, data);
        const float scale = 2.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            data[i] *= scale;
        }
    }
};

// The kernel has no data members; everything a transform needs arrives through its arguments, so
// one constant is enough.
const RealFftScalar scalarKernel;

} // namespace

const RealFftKernel& realFftScalarKernel()
{
    return scalarKernel;
}
