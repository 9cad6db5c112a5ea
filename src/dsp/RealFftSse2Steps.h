#pragma once

// The steps of the four-lane transform, for RealFftSse2.cpp and for the four-lane parts of
// RealFftAvx.cpp. Everything here has internal linkage: each of the two files is compiled for
// its own instruction set and must keep its own copy.
//
// The transform: a complex FFT of N = n/2 points. Reading x[2m] + i x[2m+1] as complex z[m],
// the n-point bit reversal leaves Re z in bit-reversed order in the first half and Im z in the
// second half: exactly the split-format input of a decimation-in-time FFT. After it, the pairs
// Z[k], Z[N-k] are turned into X[k], X[N-k]; those four numbers sit at indices k, N-k, N+k,
// n-k, which are also where the packed spectrum wants them, so this post-pass is in place. The
// inverse runs the same steps backwards (pre-pass, decimation in frequency, bit reversal). The
// bit reversal is done on 4x4 tiles fused with the first (last) two butterfly levels; every
// later pair of levels is one pass of radix-4 butterflies, four at a time, with twiddles read
// from the rows that realFftBuildTwiddles lays out. When log2(N) is odd, the single level left
// over runs in one sweep with the post-pass (and the pre-pass with the inverse single level).

#include "RealFftKernel.h"

#include <emmintrin.h>

namespace {

inline __m128 reversed(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

struct Cv { // four complex values, split
    __m128 re, im;
};

inline Cv load(const float* re, const float* im)
{
    return {_mm_loadu_ps(re), _mm_loadu_ps(im)};
}

inline void store(float* re, float* im, Cv v)
{
    _mm_storeu_ps(re, v.re);
    _mm_storeu_ps(im, v.im);
}

inline Cv add(Cv a, Cv b)
{
    return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)};
}

inline Cv sub(Cv a, Cv b)
{
    return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)};
}

// (c - i s) * a: the forward twiddle e^(-i theta) with c = cos theta, s = sin theta.
inline Cv mulDown(__m128 c, __m128 s, Cv a)
{
    return {_mm_add_ps(_mm_mul_ps(c, a.re), _mm_mul_ps(s, a.im)), _mm_sub_ps(_mm_mul_ps(c, a.im), _mm_mul_ps(s, a.re))};
}

// (c + i s) * a: the inverse twiddle e^(+i theta).
inline Cv mulUp(__m128 c, __m128 s, Cv a)
{
    return {_mm_sub_ps(_mm_mul_ps(c, a.re), _mm_mul_ps(s, a.im)), _mm_add_ps(_mm_mul_ps(c, a.im), _mm_mul_ps(s, a.re))};
}

// Lanes hold (re, im, re, im) of two complex numbers; multiply both by -i or by +i.
inline __m128 timesMinusI(__m128 v)
{
    const __m128 sign =
        _mm_castsi128_ps(_mm_setr_epi32(0, static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u)));
    return _mm_xor_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), sign);
}

inline __m128 timesPlusI(__m128 v)
{
    const __m128 sign =
        _mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u), 0));
    return _mm_xor_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), sign);
}

// The n-point bit reversal works on 4x4 tiles. With i = h*(n/4) + mid*4 + l, the reversed
// index is rev(l)*(n/4) + rev(mid)*4 + rev(h): the four rows h of the tile at column block mid
// become the four rows of block rev(mid), transposed. Read as split complex data of N = n/2
// points, output rows 0 and 2 are the real and imaginary parts of one group of four
// consecutive elements and rows 1 and 3 those of another; so before the transpose every
// register lane holds (re, im, re, im) of the same position in both groups, and the first two
// butterfly levels (spans 1 and 2) run across the four registers.
inline void tileForward(const float* src, int quarter, __m128 out[4])
{
    const __m128 e0 = _mm_loadu_ps(src);
    const __m128 e2 = _mm_loadu_ps(src + quarter);
    const __m128 e1 = _mm_loadu_ps(src + 2 * quarter);
    const __m128 e3 = _mm_loadu_ps(src + 3 * quarter);
    const __m128 y0 = _mm_add_ps(e0, e1);
    const __m128 y1 = _mm_sub_ps(e0, e1);
    const __m128 y2 = _mm_add_ps(e2, e3);
    const __m128 t = timesMinusI(_mm_sub_ps(e2, e3));
    __m128 o0 = _mm_add_ps(y0, y2);
    __m128 o1 = _mm_add_ps(y1, t);
    __m128 o2 = _mm_sub_ps(y0, y2);
    __m128 o3 = _mm_sub_ps(y1, t);
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
    out[0] = o0; // row 0
    out[1] = o2; // row 1
    out[2] = o1; // row 2
    out[3] = o3; // row 3
}

inline void storeRows(float* dst, int quarter, const __m128 rows[4])
{
    _mm_storeu_ps(dst, rows[0]);
    _mm_storeu_ps(dst + quarter, rows[1]);
    _mm_storeu_ps(dst + 2 * quarter, rows[2]);
    _mm_storeu_ps(dst + 3 * quarter, rows[3]);
}

// The mirror of tileForward: the last two inverse butterfly levels, then the bit reversal.
inline void tileInverse(const float* src, int quarter, __m128 out[4])
{
    __m128 o0 = _mm_loadu_ps(src);
    __m128 o2 = _mm_loadu_ps(src + quarter);
    __m128 o1 = _mm_loadu_ps(src + 2 * quarter);
    __m128 o3 = _mm_loadu_ps(src + 3 * quarter);
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
    const __m128 p0 = _mm_add_ps(o0, o2);
    const __m128 p2 = _mm_sub_ps(o0, o2);
    const __m128 p1 = _mm_add_ps(o1, o3);
    const __m128 p3 = timesPlusI(_mm_sub_ps(o1, o3));
    out[0] = _mm_add_ps(p0, p1);
    out[2] = _mm_sub_ps(p0, p1);
    out[1] = _mm_add_ps(p2, p3);
    out[3] = _mm_sub_ps(p2, p3);
}

// The tiles as realFftBuildTileList lists them: those that stay in place, then the pairs that
// trade places; Tile is tileForward or tileInverse.
template <void (*Tile)(const float*, int, __m128*)>
inline void tilesInPlace(int n, const int* tiles, float* data)
{
    const int quarter = n / 4;
    const int selfCount = tiles[0];
    const int pairCount = tiles[1];
    const int* self = tiles + 2;
    const int* pairs = self + selfCount;
    __m128 a[4];
    __m128 b[4];
    for (int t = 0; t < selfCount; ++t) {
        Tile(data + self[t] * 4, quarter, a);
        storeRows(data + self[t] * 4, quarter, a);
    }
    for (int p = 0; p < pairCount; ++p) {
        const int mid = pairs[2 * p];
        const int other = pairs[2 * p + 1];
        Tile(data + mid * 4, quarter, a);
        Tile(data + other * 4, quarter, b);
        storeRows(data + mid * 4, quarter, b);
        storeRows(data + other * 4, quarter, a);
    }
}

inline void reverseFirstLevels(int n, const int* tiles, float* data)
{
    tilesInPlace<tileForward>(n, tiles, data);
}

inline void lastLevelsReverse(int n, const int* tiles, float* data)
{
    tilesInPlace<tileInverse>(n, tiles, data);
}

// The forward radix-4 butterfly: two decimation-in-time levels (half spans m and 2m) on the
// four columns at r, i (real and imaginary parts); w1 and w2 are the columns' twiddles of the
// two levels (cos, sin rows of the pass).
inline void forwardButterfly4(float* r, float* i, int m, __m128 cw1, __m128 sw1, __m128 cw2, __m128 sw2)
{
    const Cv a0 = load(r, i);
    const Cv a1 = load(r + m, i + m);
    const Cv a2 = load(r + 2 * m, i + 2 * m);
    const Cv a3 = load(r + 3 * m, i + 3 * m);
    const Cv t1 = mulDown(cw2, sw2, a1);
    const Cv t3 = mulDown(cw2, sw2, a3);
    const Cv b0 = add(a0, t1);
    const Cv b1 = sub(a0, t1);
    const Cv b2 = add(a2, t3);
    const Cv b3 = sub(a2, t3);
    const Cv u2 = mulDown(cw1, sw1, b2);
    const Cv v3 = mulDown(cw1, sw1, b3); // times -i below
    store(r, i, add(b0, u2));
    store(r + 2 * m, i + 2 * m, sub(b0, u2));
    store(r + m, i + m, {_mm_add_ps(b1.re, v3.im), _mm_sub_ps(b1.im, v3.re)});
    store(r + 3 * m, i + 3 * m, {_mm_sub_ps(b1.re, v3.im), _mm_add_ps(b1.im, v3.re)});
}

inline void inverseButterfly4(float* r, float* i, int m, __m128 cw1, __m128 sw1, __m128 cw2, __m128 sw2)
{
    const Cv a0 = load(r, i);
    const Cv a1 = load(r + m, i + m);
    const Cv a2 = load(r + 2 * m, i + 2 * m);
    const Cv a3 = load(r + 3 * m, i + 3 * m);
    const Cv c0 = add(a0, a2);
    const Cv c2 = mulUp(cw1, sw1, sub(a0, a2));
    const Cv c1 = add(a1, a3);
    const Cv w3 = mulUp(cw1, sw1, sub(a1, a3));
    const Cv c3 = {_mm_sub_ps(_mm_setzero_ps(), w3.im), w3.re}; // times +i
    store(r, i, add(c0, c1));
    store(r + m, i + m, mulUp(cw2, sw2, sub(c0, c1)));
    store(r + 2 * m, i + 2 * m, add(c2, c3));
    store(r + 3 * m, i + 3 * m, mulUp(cw2, sw2, sub(c2, c3)));
}

// One radix-4 pass of Butterfly (forwardButterfly4 or inverseButterfly4); tw holds its four
// twiddle rows of m values. While groups (4m floats) are under 4 KB apart, each set of four
// columns' twiddles is loaded once and serves that column block of every group. From 4 KB on,
// the groups go one after the other: the same column block of the next group would lie a
// multiple of 4 KB from the one just stored, and the processor holds back loads whose
// addresses match a pending store's in their low 12 bits.
constexpr int kRealFftGroupsOneByOne = 256; // m from which 4m floats are 4 KB or more

template <void (*Butterfly)(float*, float*, int, __m128, __m128, __m128, __m128)>
inline void pass4(float* re, float* im, int N, int m, const float* tw)
{
    if (m >= kRealFftGroupsOneByOne) {
        for (int g = 0; g < N; g += 4 * m) {
            for (int j = 0; j < m; j += 4) {
                Butterfly(re + g + j, im + g + j, m, _mm_loadu_ps(tw + j), _mm_loadu_ps(tw + m + j),
                          _mm_loadu_ps(tw + 2 * m + j), _mm_loadu_ps(tw + 3 * m + j));
            }
        }
        return;
    }
    for (int j = 0; j < m; j += 4) {
        const __m128 cw1 = _mm_loadu_ps(tw + j);
        const __m128 sw1 = _mm_loadu_ps(tw + m + j);
        const __m128 cw2 = _mm_loadu_ps(tw + 2 * m + j);
        const __m128 sw2 = _mm_loadu_ps(tw + 3 * m + j);
        for (int g = j; g < N; g += 4 * m) {
            Butterfly(re + g, im + g, m, cw1, sw1, cw2, sw2);
        }
    }
}

inline void forwardPass4(float* re, float* im, int N, int m, const float* tw)
{
    pass4<forwardButterfly4>(re, im, N, m, tw);
}

inline void inversePass4(float* re, float* im, int N, int m, const float* tw)
{
    pass4<inverseButterfly4>(re, im, N, m, tw);
}

// One bin pair of the post-pass below, one value at a time.
inline void splitOne(int n, const float* cosT, const float* sinT, float* d, int k)
{
    const int N = n / 2;
    const float zr = d[k], zi = d[N + k], yr = d[N - k], yi = d[n - k];
    const float A = zr + yr, B = zi - yi, C = zi + yi, D = zr - yr;
    const float c = cosT[k], s = sinT[k];
    const float P = c * C - s * D;
    const float Q = c * D + s * C;
    d[k] = (A + P) * 0.5f;
    d[N + k] = (B + Q) * 0.5f;
    if (2 * k != N) {
        d[N - k] = (A - P) * 0.5f;
        d[n - k] = (Q - B) * 0.5f;
    }
}

// Four bin pairs k..k+3 (with N-k-3..N-k) of the post-pass, from z = Z[k..k+3] and
// y = Z[N-k-3..N-k] as they lie in memory; the results go where those came from.
inline void splitFourValues(int n, const float* cosT, const float* sinT, float* d, int k, Cv z, Cv y)
{
    const int N = n / 2;
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zr = z.re;
    const __m128 zi = z.im;
    const __m128 yr = reversed(y.re);
    const __m128 yi = reversed(y.im);
    const __m128 A = _mm_add_ps(zr, yr);
    const __m128 B = _mm_sub_ps(zi, yi);
    const __m128 C = _mm_add_ps(zi, yi);
    const __m128 D = _mm_sub_ps(zr, yr);
    const __m128 c = _mm_loadu_ps(cosT + k);
    const __m128 s = _mm_loadu_ps(sinT + k);
    const __m128 P = _mm_sub_ps(_mm_mul_ps(c, C), _mm_mul_ps(s, D));
    const __m128 Q = _mm_add_ps(_mm_mul_ps(c, D), _mm_mul_ps(s, C));
    _mm_storeu_ps(d + k, _mm_mul_ps(_mm_add_ps(A, P), half));
    _mm_storeu_ps(d + N + k, _mm_mul_ps(_mm_add_ps(B, Q), half));
    _mm_storeu_ps(d + N - k - 3, reversed(_mm_mul_ps(_mm_sub_ps(A, P), half)));
    _mm_storeu_ps(d + n - k - 3, reversed(_mm_mul_ps(_mm_sub_ps(Q, B), half)));
}

inline void splitFour(int n, const float* cosT, const float* sinT, float* d, int k)
{
    const int N = n / 2;
    splitFourValues(n, cosT, sinT, d, k, load(d + k, d + N + k), load(d + N - k - 3, d + n - k - 3));
}

// Bins 0, N and 1..3 of the post-pass: Z[k], Z[N-k] (split, natural order) -> packed X[k],
// X[N-k], in place.
inline void splitEdges(int n, const float* cosT, const float* sinT, float* d)
{
    const int N = n / 2;
    const float z0r = d[0];
    const float z0i = d[N];
    d[0] = z0r + z0i;
    d[N] = z0r - z0i;
    splitOne(n, cosT, sinT, d, 1);
    splitOne(n, cosT, sinT, d, 2);
    splitOne(n, cosT, sinT, d, 3);
}

// Packed X -> Y[k] = (X[k] + conj X[N-k]) + i e^(2 pi i k/n) (X[k] - conj X[N-k]), times 1/n,
// whose N-point inverse transform is x[2m] + i x[2m+1]. 1/n is a power of two, so applying it
// here rounds exactly as applying it at the end would.
inline void joinOne(int n, const float* cosT, const float* sinT, float* d, int k, float f)
{
    const int N = n / 2;
    const float xr = d[k], u = d[n - k], yr = d[N - k], w = d[N + k];
    const float Fr = xr + yr, Fi = w - u, Gr = xr - yr, Gi = -u - w;
    const float c = cosT[k], s = sinT[k];
    const float Hr = -s * Gr - c * Gi;
    const float Hi = c * Gr - s * Gi;
    d[k] = (Fr + Hr) * f;
    d[N + k] = (Fi + Hi) * f;
    if (2 * k != N) {
        d[N - k] = (Fr - Hr) * f;
        d[n - k] = (Hi - Fi) * f;
    }
}

// 0 - s for the sines of the bins the joins take (0 < k < N/2), which are positive: flipping
// the sign bit gives the same bits and keeps the subtraction off the adders.
inline __m128 negatedSine(__m128 s)
{
    return _mm_xor_ps(s, _mm_set1_ps(-0.0f));
}

// joinFour from values: x = X[k..k+3] and y = X[N-k-3..N-k] as they lie in memory (real
// parts at d + k and d + N - k - 3, the negated imaginary ones N further on); returns Y at
// k..k+3 in yk and Y at N-k-3..N-k in ym, in memory order, instead of storing them.
inline void joinFourValues(const float* cosT, const float* sinT, int k, Cv x, Cv y, __m128 scale, Cv& yk, Cv& ym)
{
    const __m128 xr = x.re;
    const __m128 w = x.im;
    const __m128 yr = reversed(y.re);
    const __m128 u = reversed(y.im);
    const __m128 Fr = _mm_add_ps(xr, yr);
    const __m128 Fi = _mm_sub_ps(w, u);
    const __m128 Gr = _mm_sub_ps(xr, yr);
    const __m128 Gi = _mm_sub_ps(_mm_sub_ps(_mm_setzero_ps(), u), w);
    const __m128 c = _mm_loadu_ps(cosT + k);
    const __m128 s = _mm_loadu_ps(sinT + k);
    const __m128 Hr = _mm_sub_ps(_mm_mul_ps(negatedSine(s), Gr), _mm_mul_ps(c, Gi));
    const __m128 Hi = _mm_sub_ps(_mm_mul_ps(c, Gr), _mm_mul_ps(s, Gi));
    yk = {_mm_mul_ps(_mm_add_ps(Fr, Hr), scale), _mm_mul_ps(_mm_add_ps(Fi, Hi), scale)};
    ym = {reversed(_mm_mul_ps(_mm_sub_ps(Fr, Hr), scale)), reversed(_mm_mul_ps(_mm_sub_ps(Hi, Fi), scale))};
}

inline void joinFour(int n, const float* cosT, const float* sinT, float* d, int k, __m128 scale)
{
    const int N = n / 2;
    Cv yk, ym;
    joinFourValues(cosT, sinT, k, load(d + k, d + N + k), load(d + N - k - 3, d + n - k - 3), scale, yk, ym);
    store(d + k, d + N + k, yk);
    store(d + N - k - 3, d + n - k - 3, ym);
}

// joinOne with joinFour's operations for one lane (0 - u where joinOne negates), so that a
// bin gives joinFour's bits, not-a-number signs included.
inline void joinOneLane(int n, const float* cosT, const float* sinT, float* d, int k, float f)
{
    const int N = n / 2;
    const float xr = d[k], u = d[n - k], yr = d[N - k], w = d[N + k];
    const float Fr = xr + yr, Fi = w - u, Gr = xr - yr, Gi = (0.0f - u) - w;
    const float c = cosT[k], s = sinT[k];
    const float Hr = (0.0f - s) * Gr - c * Gi;
    const float Hi = c * Gr - s * Gi;
    d[k] = (Fr + Hr) * f;
    d[N + k] = (Fi + Hi) * f;
    d[N - k] = (Fr - Hr) * f;
    d[n - k] = (Hi - Fi) * f;
}

inline void joinEdges(int n, const float* cosT, const float* sinT, float* d, float f)
{
    const int N = n / 2;
    const float v0 = d[0];
    const float vN = d[N];
    d[0] = (v0 + vN) * f;
    d[N] = (v0 - vN) * f;
    joinOne(n, cosT, sinT, d, 1, f);
    joinOne(n, cosT, sinT, d, 2, f);
    joinOne(n, cosT, sinT, d, 3, f);
}

// The single level of half span h = N/2 for one column c, one value at a time.
inline void forwardHalfLevelOne(float* re, float* im, int N, const float* tw, int c)
{
    const int h = N / 2;
    const float cs = tw[c], sn = tw[h + c];
    const float a0r = re[c], a0i = im[c], a1r = re[c + h], a1i = im[c + h];
    const float tr = cs * a1r + sn * a1i;
    const float ti = cs * a1i - sn * a1r;
    re[c] = a0r + tr;
    im[c] = a0i + ti;
    re[c + h] = a0r - tr;
    im[c + h] = a0i - ti;
}

inline void inverseHalfLevelOne(float* re, float* im, int N, const float* tw, int c)
{
    const int h = N / 2;
    const float cs = tw[c], sn = tw[h + c];
    const float a0r = re[c], a0i = im[c], a1r = re[c + h], a1i = im[c + h];
    const float dr = a0r - a1r, di = a0i - a1i;
    re[c] = a0r + a1r;
    im[c] = a0i + a1i;
    re[c + h] = cs * dr - sn * di;
    im[c + h] = cs * di + sn * dr;
}

// The single level on columns c..c+3 (c need not be a multiple of 4), kept in registers:
// plus = Z[c..c+3], minus = Z[c+h..c+h+3].
inline void forwardHalfLevelValues(const float* re, const float* im, int h, const float* tw, int c, Cv& plus, Cv& minus)
{
    const __m128 cs = _mm_loadu_ps(tw + c);
    const __m128 sn = _mm_loadu_ps(tw + h + c);
    const Cv a0 = load(re + c, im + c);
    const Cv t = mulDown(cs, sn, load(re + c + h, im + c + h));
    plus = add(a0, t);
    minus = sub(a0, t);
}

// When log2(N) is odd: the single level of half span h = N/2 left over (tw holds its cos and
// sin rows of h values) and the post-pass in one sweep. Bin k pairs with
// N-k = h + (h-k), so the single level's columns j..j+3 and h-j-3..h-j (both sets of outputs)
// are what the post-pass of bins j..j+3 and h-j-3..h-j takes. The per-value arithmetic is the
// one of the two steps done apart. Columns 0..3, h/2 and h-3..h-1 (bins 0..3, h/2, h-3..h)
// are done one at a time, by the first function below.
inline void forwardHalfLevelSplitEdges(int n, const float* cosT, const float* sinT, float* d, const float* tw)
{
    const int N = n / 2;
    const int h = N / 2;
    float* re = d;
    float* im = d + N;
    const int columns[] = {0, 1, 2, 3, h / 2, h - 3, h - 2, h - 1};
    for (int c : columns) {
        forwardHalfLevelOne(re, im, N, tw, c);
    }
    splitEdges(n, cosT, sinT, d);
    const int bins[] = {h / 2, h - 3, h - 2, h - 1, h};
    for (int k : bins) {
        splitOne(n, cosT, sinT, d, k);
    }
}

// Columns (and bins) j..j+3 and h-j-3..h-j, for 4 <= j < h/2.
inline void forwardHalfLevelSplitFour(int n, const float* cosT, const float* sinT, float* d, const float* tw, int j)
{
    const int N = n / 2;
    const int h = N / 2;
    const float* re = d;
    const float* im = d + N;
    const int c = h - j - 3;
    Cv zj, mj, zc, mc;
    forwardHalfLevelValues(re, im, h, tw, j, zj, mj);
    forwardHalfLevelValues(re, im, h, tw, c, zc, mc);
    splitFourValues(n, cosT, sinT, d, j, zj, mc);
    splitFourValues(n, cosT, sinT, d, c, zc, mj);
}

inline void forwardHalfLevelSplit(int n, const float* cosT, const float* sinT, float* d, const float* tw)
{
    const int h = n / 4;
    forwardHalfLevelSplitEdges(n, cosT, sinT, d, tw);
    for (int j = 4; j < h / 2; j += 4) {
        forwardHalfLevelSplitFour(n, cosT, sinT, d, tw, j);
    }
}

// The inverse: the pre-pass of those bins, then the single level on those columns.
inline void joinInverseHalfLevelEdges(int n, const float* cosT, const float* sinT, float* d, const float* tw, float f)
{
    const int N = n / 2;
    const int h = N / 2;
    float* re = d;
    float* im = d + N;
    joinEdges(n, cosT, sinT, d, f);
    const int bins[] = {h / 2, h - 3, h - 2, h - 1};
    for (int k : bins) {
        joinOneLane(n, cosT, sinT, d, k, f);
    }
    joinOne(n, cosT, sinT, d, h, f);
    const int columns[] = {0, 1, 2, 3, h / 2, h - 3, h - 2, h - 1};
    for (int c : columns) {
        inverseHalfLevelOne(re, im, N, tw, c);
    }
}

inline void joinInverseHalfLevelFour(int n, const float* cosT, const float* sinT, float* d, const float* tw,
                                     __m128 scale, int j)
{
    const int N = n / 2;
    const int h = N / 2;
    float* re = d;
    float* im = d + N;
    const int c = h - j - 3;
    Cv yj, ymc, yc, ymj;
    joinFourValues(cosT, sinT, j, load(re + j, im + j), load(re + h + c, im + h + c), scale, yj, ymc);
    joinFourValues(cosT, sinT, c, load(re + c, im + c), load(re + h + j, im + h + j), scale, yc, ymj);
    // Column block j: yj (upper row) with ymj (lower row); column block c: yc with ymc.
    const __m128 cj = _mm_loadu_ps(tw + j);
    const __m128 sj = _mm_loadu_ps(tw + h + j);
    store(re + j, im + j, add(yj, ymj));
    store(re + j + h, im + j + h, mulUp(cj, sj, sub(yj, ymj)));
    const __m128 cc = _mm_loadu_ps(tw + c);
    const __m128 sc = _mm_loadu_ps(tw + h + c);
    store(re + c, im + c, add(yc, ymc));
    store(re + c + h, im + c + h, mulUp(cc, sc, sub(yc, ymc)));
}

inline void joinInverseHalfLevel(int n, const float* cosT, const float* sinT, float* d, const float* tw, float f)
{
    const int h = n / 4;
    joinInverseHalfLevelEdges(n, cosT, sinT, d, tw, f);
    const __m128 scale = _mm_set1_ps(f);
    for (int j = 4; j < h / 2; j += 4) {
        joinInverseHalfLevelFour(n, cosT, sinT, d, tw, scale, j);
    }
}

inline void window4(const float* cosT, int n, float* data)
{
    const __m128 half = _mm_set1_ps(0.5f);
    for (int i = 0; i < n; i += 4) {
        const __m128 w = _mm_sub_ps(half, _mm_mul_ps(_mm_loadu_ps(cosT + i), half));
        _mm_storeu_ps(data + i, _mm_mul_ps(_mm_loadu_ps(data + i), w));
    }
}

} // namespace
