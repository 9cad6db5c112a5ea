// The transform eight lanes at a time with AVX. This file alone is compiled for AVX (without
// FMA, so that every product is rounded as in the four-lane kernel and the two give the same
// numbers); RealFftKernel.cpp hands it out only after checking the processor. The bit
// reversal with the first two levels and the first radix-4 pass (four columns) stay four lanes
// wide; every wider pass, the single level and the post-pass take eight.

#include "RealFftKernel.h"

#if defined(__AVX__) && !defined(ZV_FFT_SCALAR)

#include "RealFftSse2Steps.h"

#include <immintrin.h>

namespace {

// The halves are swapped first because the shuffle moves floats only within each 128-bit half:
// 0..7 becomes 4..7, 0..3 and then 7..0.
inline __m256 reversed8(__m256 v)
{
    const __m256 swapped = _mm256_permute2f128_ps(v, v, 1);
    return _mm256_shuffle_ps(swapped, swapped, _MM_SHUFFLE(0, 1, 2, 3));
}

struct Cv8 { // eight complex values, split
    __m256 re, im;
};

inline Cv8 load8(const float* re, const float* im)
{
    return {_mm256_loadu_ps(re), _mm256_loadu_ps(im)};
}

inline void store8(float* re, float* im, Cv8 v)
{
    _mm256_storeu_ps(re, v.re);
    _mm256_storeu_ps(im, v.im);
}

inline Cv8 add8(Cv8 a, Cv8 b)
{
    return {_mm256_add_ps(a.re, b.re), _mm256_add_ps(a.im, b.im)};
}

inline Cv8 sub8(Cv8 a, Cv8 b)
{
    return {_mm256_sub_ps(a.re, b.re), _mm256_sub_ps(a.im, b.im)};
}

// a times c - i s, the forward transform's rotation: the real part is c re + s im, the imaginary
// part c im - s re.
inline Cv8 mulDown8(__m256 c, __m256 s, Cv8 a)
{
    return {_mm256_add_ps(_mm256_mul_ps(c, a.re), _mm256_mul_ps(s, a.im)),
            _mm256_sub_ps(_mm256_mul_ps(c, a.im), _mm256_mul_ps(s, a.re))};
}

// a times c + i s, the opposite rotation, which undoes mulDown8 up to rounding when c and s belong
// to one angle.
inline Cv8 mulUp8(__m256 c, __m256 s, Cv8 a)
{
    return {_mm256_sub_ps(_mm256_mul_ps(c, a.re), _mm256_mul_ps(s, a.im)),
            _mm256_add_ps(_mm256_mul_ps(c, a.im), _mm256_mul_ps(s, a.re))};
}

// forwardPass4 and inversePass4 of RealFftSse2Steps.h, eight columns at a time (m >= 8).
void forwardPass8(float* re, float* im, int N, int m, const float* tw)
{
    // Each group holds four transformed blocks of m values, merged by two radix-2 levels in one
    // visit. The row at tw is m cosines and m sines for the second level, then m of each for the
    // first: 4 m floats.
    for (int g = 0; g < N; g += 4 * m) {
        for (int j = 0; j < m; j += 8) {
            const __m256 cw1 = _mm256_loadu_ps(tw + j);
            const __m256 sw1 = _mm256_loadu_ps(tw + m + j);
            const __m256 cw2 = _mm256_loadu_ps(tw + 2 * m + j);
            const __m256 sw2 = _mm256_loadu_ps(tw + 3 * m + j);
            float* r = re + g + j;
            float* i = im + g + j;
            const Cv8 a0 = load8(r, i);
            const Cv8 a1 = load8(r + m, i + m);
            const Cv8 a2 = load8(r + 2 * m, i + 2 * m);
            const Cv8 a3 = load8(r + 3 * m, i + 3 * m);
            const Cv8 t1 = mulDown8(cw2, sw2, a1);
            const Cv8 t3 = mulDown8(cw2, sw2, a3);
            const Cv8 b0 = add8(a0, t1);
            const Cv8 b1 = sub8(a0, t1);
            const Cv8 b2 = add8(a2, t3);
            const Cv8 b3 = sub8(a2, t3);
            const Cv8 u2 = mulDown8(cw1, sw1, b2);
            const Cv8 v3 = mulDown8(cw1, sw1, b3); // times -i below
            store8(r, i, add8(b0, u2));
            store8(r + 2 * m, i + 2 * m, sub8(b0, u2));
            // Column j + m of the second level needs the twiddle of column j turned by a further
            // quarter circle, so it is not stored: -i (x + i y) = y - i x swaps the parts of v3
            // and flips one sign.
            store8(r + m, i + m, {_mm256_add_ps(b1.re, v3.im), _mm256_sub_ps(b1.im, v3.re)});
            store8(r + 3 * m, i + 3 * m, {_mm256_sub_ps(b1.re, v3.im), _mm256_add_ps(b1.im, v3.re)});
        }
    }
}

// Undoes forwardPass8 with the same twiddle row, levels in reverse order: blocks 2 m apart first,
// then neighbours. Sums and differences are not halved, so a pass returns four times the values;
// the 1/n applied while joining the spectrum makes up for it.
void inversePass8(float* re, float* im, int N, int m, const float* tw)
{
    for (int g = 0; g < N; g += 4 * m) {
        for (int j = 0; j < m; j += 8) {
            const __m256 cw1 = _mm256_loadu_ps(tw + j);
            const __m256 sw1 = _mm256_loadu_ps(tw + m + j);
            const __m256 cw2 = _mm256_loadu_ps(tw + 2 * m + j);
            const __m256 sw2 = _mm256_loadu_ps(tw + 3 * m + j);
            float* r = re + g + j;
            float* i = im + g + j;
            const Cv8 a0 = load8(r, i);
            const Cv8 a1 = load8(r + m, i + m);
            const Cv8 a2 = load8(r + 2 * m, i + 2 * m);
            const Cv8 a3 = load8(r + 3 * m, i + 3 * m);
            const Cv8 c0 = add8(a0, a2);
            const Cv8 c2 = mulUp8(cw1, sw1, sub8(a0, a2));
            const Cv8 c1 = add8(a1, a3);
            const Cv8 w3 = mulUp8(cw1, sw1, sub8(a1, a3));
            const Cv8 c3 = {_mm256_sub_ps(_mm256_setzero_ps(), w3.im), w3.re}; // times +i
            store8(r, i, add8(c0, c1));
            store8(r + m, i + m, mulUp8(cw2, sw2, sub8(c0, c1)));
            store8(r + 2 * m, i + 2 * m, add8(c2, c3));
            store8(r + 3 * m, i + 3 * m, mulUp8(cw2, sw2, sub8(c2, c3)));
        }
    }
}

// The one radix-2 level left over when N is not a power of four, merging two blocks of N/2. tw
// holds N/2 cosines, then N/2 sines, and N/2 must be a multiple of 8.
void forwardHalfLevel8(float* re, float* im, int N, const float* tw)
{
    const int h = N / 2;
    for (int j = 0; j < h; j += 8) {
        const __m256 c = _mm256_loadu_ps(tw + j);
        const __m256 s = _mm256_loadu_ps(tw + h + j);
        const Cv8 a0 = load8(re + j, im + j);
        const Cv8 t = mulDown8(c, s, load8(re + j + h, im + j + h));
        store8(re + j, im + j, add8(a0, t));
        store8(re + j + h, im + j + h, sub8(a0, t));
    }
}

// Reverse of forwardHalfLevel8, with values doubled. The rotation follows the subtraction here
// because the forward level rotates before it adds.
void inverseHalfLevel8(float* re, float* im, int N, const float* tw)
{
    const int h = N / 2;
    for (int j = 0; j < h; j += 8) {
        const __m256 c = _mm256_loadu_ps(tw + j);
        const __m256 s = _mm256_loadu_ps(tw + h + j);
        const Cv8 a0 = load8(re + j, im + j);
        const Cv8 a1 = load8(re + j + h, im + j + h);
        store8(re + j, im + j, add8(a0, a1));
        store8(re + j + h, im + j + h, mulUp8(c, s, sub8(a0, a1)));
    }
}

// splitFour and joinFour of RealFftSse2Steps.h for bins k..k+7.
inline void splitEight(int n, const float* cosT, const float* sinT, float* d, int k)
{
    // Z[k] and its mirror Z[N - k] together separate the spectra of the even and odd samples, so
    // both ends are done at once. A + i B is twice the even part and P - i Q twice the rotated odd
    // part, hence X[k] = ((A + P) + i (B - Q)) / 2.
    const int N = n / 2;
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 zr = _mm256_loadu_ps(d + k);
    const __m256 zi = _mm256_loadu_ps(d + N + k);
    const __m256 yr = reversed8(_mm256_loadu_ps(d + N - k - 7));
    const __m256 yi = reversed8(_mm256_loadu_ps(d + n - k - 7));
    const __m256 A = _mm256_add_ps(zr, yr);
    const __m256 B = _mm256_sub_ps(zi, yi);
    const __m256 C = _mm256_add_ps(zi, yi);
    const __m256 D = _mm256_sub_ps(zr, yr);
    const __m256 c = _mm256_loadu_ps(cosT + k);
    const __m256 s = _mm256_loadu_ps(sinT + k);
    const __m256 P = _mm256_sub_ps(_mm256_mul_ps(c, C), _mm256_mul_ps(s, D));
    const __m256 Q = _mm256_add_ps(_mm256_mul_ps(c, D), _mm256_mul_ps(s, C));
    _mm256_storeu_ps(d + k, _mm256_mul_ps(_mm256_add_ps(A, P), half));
    // In the packed layout d[N + k] is -Im X[N - k] and d[n - k] is -Im X[k], so B + Q belongs to
    // the mirrored bin and Q - B to bin k.
    _mm256_storeu_ps(d + N + k, _mm256_mul_ps(_mm256_add_ps(B, Q), half));
    _mm256_storeu_ps(d + N - k - 7, reversed8(_mm256_mul_ps(_mm256_sub_ps(A, P), half)));
    _mm256_storeu_ps(d + n - k - 7, reversed8(_mm256_mul_ps(_mm256_sub_ps(Q, B), half)));
}

// Solves splitEight for Z: Fr, Fi are its A, B; Gr, Gi are P, -Q; rotating those back gives Hr = D
// and Hi = C. The sums are twice Z, so a scale of 1/n = 1/(2 N) removes that 2 and the factor N
// the inverse levels add.
inline void joinEight(int n, const float* cosT, const float* sinT, float* d, int k, __m256 scale)
{
    const int N = n / 2;
    const __m256 xr = _mm256_loadu_ps(d + k);
    const __m256 w = _mm256_loadu_ps(d + N + k);
    const __m256 yr = reversed8(_mm256_loadu_ps(d + N - k - 7));
    const __m256 u = reversed8(_mm256_loadu_ps(d + n - k - 7));
    const __m256 Fr = _mm256_add_ps(xr, yr);
    const __m256 Fi = _mm256_sub_ps(w, u);
    const __m256 Gr = _mm256_sub_ps(xr, yr);
    const __m256 Gi = _mm256_sub_ps(_mm256_sub_ps(_mm256_setzero_ps(), u), w);
    const __m256 c = _mm256_loadu_ps(cosT + k);
    const __m256 s = _mm256_loadu_ps(sinT + k);
    const __m256 Hr = _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_setzero_ps(), s), Gr), _mm256_mul_ps(c, Gi));
    const __m256 Hi = _mm256_sub_ps(_mm256_mul_ps(c, Gr), _mm256_mul_ps(s, Gi));
    _mm256_storeu_ps(d + k, _mm256_mul_ps(_mm256_add_ps(Fr, Hr), scale));
    _mm256_storeu_ps(d + N + k, _mm256_mul_ps(_mm256_add_ps(Fi, Hi), scale));
    _mm256_storeu_ps(d + N - k - 7, reversed8(_mm256_mul_ps(_mm256_sub_ps(Fr, Hr), scale)));
    _mm256_storeu_ps(d + n - k - 7, reversed8(_mm256_mul_ps(_mm256_sub_ps(Hi, Fi), scale)));
}

class RealFftAvx final : public RealFftKernel {
public:
    const char* name() const override { return "avx"; }

    void window(const RealFft& tables, int n, float* data) const override
    {
        // A power of two from 8 up is a multiple of 8, so the loop below needs no tail.
        if (n < 8) {
            realFftScalarKernel().window(tables, n, data);
            return;
        }
        const __m256 half = _mm256_set1_ps(0.5f);
        for (int i = 0; i < n; i += 8) {
            const __m256 w = _mm256_sub_ps(half, _mm256_mul_ps(_mm256_loadu_ps(tables.cosTable + i), half));
            _mm256_storeu_ps(data + i, _mm256_mul_ps(_mm256_loadu_ps(data + i), w));
        }
    }

    // Lengths up to 32 (complex N up to 16) have no pass of eight columns and one bin pair
    // group of four at most in the post-pass: the four-lane kernel does them.
    void forward(const RealFft& tables, int n, float* data) const override
    {
        if (n <= kRealFftMinVectorLength) {
            realFftSse2Kernel()->forward(tables, n, data);
            return;
        }
        const float* cosT = tables.cosTable;
        const float* sinT = tables.sinTable;
        const int N = n / 2;
        float* re = data;
        float* im = data + N;
        reverseFirstLevels(n, tables.bitRev + n, data);
        // The twiddle rows lie one behind the other after the n sines, narrowest pass first, so tw
        // must advance by 4 m after each pass.
        const float* tw = sinT + n;
        const int top = realFftTopQuarter(N);
        forwardPass4(re, im, N, 4, tw);
        tw += 16;
        // For n = 2048, N is 1024 and the passes m = 4, 16, 64, 256 complete it. For n = 4096 the
        // same passes stop at blocks of 1024, and the half level merges the last two.
        for (int m = 16; m <= top; m *= 4) {
            forwardPass8(re, im, N, m, tw);
            tw += 4 * m;
        }
        if (4 * top < N) {
            forwardHalfLevel8(re, im, N, tw);
        }
        splitEdges(n, cosT, sinT, data);
        splitFour(n, cosT, sinT, data, 4);
        // For n = 64, bins 8..15 pair with 17..24 here, after 4..7 with 25..28 above. The ranges
        // never overlap, so working in place loses nothing; bin 16 is its own mirror and is left
        // to splitOne.
        for (int k = 8; k < N / 2; k += 8) {
            splitEight(n, cosT, sinT, data, k);
        }
        splitOne(n, cosT, sinT, data, N / 2);
    }

    void inverse(const RealFft& tables, int n, float* data) const override
    {
        if (n <= kRealFftMinVectorLength) {
            realFftSse2Kernel()->inverse(tables, n, data);
            return;
        }
        const float* cosT = tables.cosTable;
        const float* sinT = tables.sinTable;
        const int N = n / 2;
        float* re = data;
        float* im = data + N;
        const float f = 1.0f / static_cast<float>(n);
        joinEdges(n, cosT, sinT, data, f);
        joinFour(n, cosT, sinT, data, 4, _mm_set1_ps(f));
        const __m256 scale = _mm256_set1_ps(f);
        for (int k = 8; k < N / 2; k += 8) {
            joinEight(n, cosT, sinT, data, k, scale);
        }
        joinOne(n, cosT, sinT, data, N / 2, f);
        const int top = realFftTopQuarter(N);
        const float* rows[16];
        int passes = 0;
        const float* tw = sinT + n;
        // Notes where each row starts, since the passes below run from the widest down while the
        // rows are stored from the narrowest up. Sixteen slots are enough: an int holds only
        // fifteen powers of four from 4 on.
        for (int m = 4; m <= top; m *= 4) {
            rows[passes++] = tw;
            tw += 4 * m;
        }
        if (4 * top < N) {
            inverseHalfLevel8(re, im, N, tw);
        }
        for (int m = top; m >= 16; m /= 4) {
            inversePass8(re, im, N, m, rows[--passes]);
        }
        inversePass4(re, im, N, 4, rows[0]);
        lastLevelsReverse(n, tables.bitRev + n, data);
    }
};

const RealFftAvx avxKernel;

} // namespace

// Tells only that the build holds this kernel. No processor check happens here, so one must come
// before any call through the pointer.
const RealFftKernel* realFftAvxKernelBuiltIn()
{
    return &avxKernel;
}

#else

// Keeps the symbol in builds without AVX or with ZV_FFT_SCALAR, so callers link either way and
// read the null as no kernel.
const RealFftKernel* realFftAvxKernelBuiltIn()
{
    return nullptr;
}

#endif
