// The transform eight lanes at a time with AVX. This file alone is compiled for AVX (without
// FMA, so that every product is rounded as in the four-lane kernel and the two give the same
// numbers); RealFftKernel.cpp hands it out only after checking the processor. The bit
// reversal with the first two levels works on two 4x4 tiles at once (one in each half of a
// register), the first radix-4 pass (four columns) on two groups at once; every wider pass,
// the single level and the post-pass take eight columns. On 32-bit x86 (eight vector
// registers) the passes' columns, the split's half level and the pairs of quads that trade
// places are written in an order that keeps fewer values live.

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

inline __m256 timesMinusI8(__m256 v)
{
    const __m256 sign =
        _mm256_castsi256_ps(_mm256_setr_epi32(0, static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u), 0,
                                              static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u)));
    return _mm256_xor_ps(_mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), sign);
}

inline __m256 timesPlusI8(__m256 v)
{
    const __m256 sign =
        _mm256_castsi256_ps(_mm256_setr_epi32(static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u), 0,
                                              static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u), 0));
    return _mm256_xor_ps(_mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), sign);
}

// _MM_TRANSPOSE4_PS in each half.
inline void transpose4x2(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// tileForward and tileInverse of RealFftSse2Steps.h on two neighbouring blocks at once (the
// tile of block b in the low half, of block b+1 in the high half).
inline void tilePairForward(const float* src, int quarter, __m256 out[4])
{
    const __m256 e0 = _mm256_loadu_ps(src);
    const __m256 e2 = _mm256_loadu_ps(src + quarter);
    const __m256 e1 = _mm256_loadu_ps(src + 2 * quarter);
    const __m256 e3 = _mm256_loadu_ps(src + 3 * quarter);
    const __m256 y0 = _mm256_add_ps(e0, e1);
    const __m256 y1 = _mm256_sub_ps(e0, e1);
    const __m256 y2 = _mm256_add_ps(e2, e3);
    const __m256 t = timesMinusI8(_mm256_sub_ps(e2, e3));
    __m256 o0 = _mm256_add_ps(y0, y2);
    __m256 o1 = _mm256_add_ps(y1, t);
    __m256 o2 = _mm256_sub_ps(y0, y2);
    __m256 o3 = _mm256_sub_ps(y1, t);
    transpose4x2(o0, o1, o2, o3);
    out[0] = o0;
    out[1] = o2;
    out[2] = o1;
    out[3] = o3;
}

inline void tilePairInverse(const float* src, int quarter, __m256 out[4])
{
    __m256 o0 = _mm256_loadu_ps(src);
    __m256 o2 = _mm256_loadu_ps(src + quarter);
    __m256 o1 = _mm256_loadu_ps(src + 2 * quarter);
    __m256 o3 = _mm256_loadu_ps(src + 3 * quarter);
    transpose4x2(o0, o1, o2, o3);
    const __m256 p0 = _mm256_add_ps(o0, o2);
    const __m256 p2 = _mm256_sub_ps(o0, o2);
    const __m256 p1 = _mm256_add_ps(o1, o3);
    const __m256 p3 = timesPlusI8(_mm256_sub_ps(o1, o3));
    out[0] = _mm256_add_ps(p0, p1);
    out[2] = _mm256_sub_ps(p0, p1);
    out[1] = _mm256_add_ps(p2, p3);
    out[3] = _mm256_sub_ps(p2, p3);
}

// One quad (RealFftKernel.h): the tile pairs at blocks b and b+h go to blocks rev(b), rev(b)+h
// and rev(b)+1, rev(b)+h+1, so the low halves of both make the rows of the pair at rev(b) and
// the high halves those of the pair at rev(b)+h.
template <void (*TilePair)(const float*, int, __m256*)>
inline void loadQuad(float* data, int quarter, int half, int b, __m256 first[4], __m256 second[4])
{
    TilePair(data + b * 4, quarter, first);
    TilePair(data + (b + half) * 4, quarter, second);
}

inline void storeQuad(float* data, int quarter, int half, int to, const __m256 first[4], const __m256 second[4])
{
    for (int k = 0; k < 4; ++k) {
        _mm256_storeu_ps(data + to * 4 + k * quarter, _mm256_permute2f128_ps(first[k], second[k], 0x20));
        _mm256_storeu_ps(data + (to + half) * 4 + k * quarter, _mm256_permute2f128_ps(first[k], second[k], 0x31));
    }
}

#if defined(__i386__)
// storeQuad for one tile pair: the low halves of its rows go to block `to`, the high halves to
// block `to` + h.
inline void storeTilePairHalves(float* data, int quarter, int half, int to, const __m256 rows[4])
{
    for (int k = 0; k < 4; ++k) {
        _mm_storeu_ps(data + to * 4 + k * quarter, _mm256_castps256_ps128(rows[k]));
        _mm_storeu_ps(data + (to + half) * 4 + k * quarter, _mm256_extractf128_ps(rows[k], 1));
    }
}
#endif

// tilesInPlace of RealFftSse2Steps.h by quads (n >= 64): two tiles per operation. Of a pair of
// quads that trade places, the first is read whole before the second is written over it.
template <void (*TilePair)(const float*, int, __m256*)>
inline void quadsInPlace(int n, const int* quads, float* data)
{
    const int quarter = n / 4;
    const int half = n / 32;
    const int selfCount = quads[0];
    const int pairCount = quads[1];
    const int* self = quads + 2;
    const int* pairs = self + selfCount;
    __m256 a[4], b[4], c[4];
    for (int t = 0; t < selfCount; ++t) {
        loadQuad<TilePair>(data, quarter, half, self[t], a, b);
        storeQuad(data, quarter, half, self[t], a, b);
    }
    for (int p = 0; p < pairCount; ++p) {
        const int q0 = pairs[2 * p];
        const int q1 = pairs[2 * p + 1];
        loadQuad<TilePair>(data, quarter, half, q0, a, b);
#if defined(__i386__)
        // 32-bit x86 (eight vector registers): the second quad goes out one tile pair at a
        // time, each as it is made, while the first waits on the stack.
        TilePair(data + q1 * 4, quarter, c);
        storeTilePairHalves(data, quarter, half, q0, c);
        TilePair(data + (q1 + half) * 4, quarter, c);
        storeTilePairHalves(data, quarter, half, q0 + 1, c);
#else
        __m256 d[4];
        loadQuad<TilePair>(data, quarter, half, q1, c, d);
        storeQuad(data, quarter, half, q0, c, d);
#endif
        storeQuad(data, quarter, half, q1, a, b);
    }
}

// One row of eight columns, and four columns of group g in the low half with the same four of
// group g + 16 in the high half (the first pass).
inline __m256 loadRow(const float* p)
{
    return _mm256_loadu_ps(p);
}

inline void storeRow(float* p, __m256 v)
{
    _mm256_storeu_ps(p, v);
}

inline __m256 loadTwoGroupsRow(const float* p)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 16), 1);
}

inline void storeTwoGroupsRow(float* p, __m256 v)
{
    _mm_storeu_ps(p, _mm256_castps256_ps128(v));
    _mm_storeu_ps(p + 16, _mm256_extractf128_ps(v, 1));
}

using LoadRow = __m256 (*)(const float*);
using StoreRow = void (*)(float*, __m256);

#if !defined(__i386__)

// The radix-4 butterflies of RealFftSse2Steps.h on eight columns, from and to registers.
inline void forwardButterfly8(Cv8& a0, Cv8& a1, Cv8& a2, Cv8& a3, __m256 cw1, __m256 sw1, __m256 cw2, __m256 sw2)
{
    const Cv8 t1 = mulDown8(cw2, sw2, a1);
    const Cv8 t3 = mulDown8(cw2, sw2, a3);
    const Cv8 b0 = add8(a0, t1);
    const Cv8 b1 = sub8(a0, t1);
    const Cv8 b2 = add8(a2, t3);
    const Cv8 b3 = sub8(a2, t3);
    const Cv8 u2 = mulDown8(cw1, sw1, b2);
    const Cv8 v3 = mulDown8(cw1, sw1, b3); // times -i below
    a0 = add8(b0, u2);
    a2 = sub8(b0, u2);
    a1 = {_mm256_add_ps(b1.re, v3.im), _mm256_sub_ps(b1.im, v3.re)};
    a3 = {_mm256_sub_ps(b1.re, v3.im), _mm256_add_ps(b1.im, v3.re)};
}

inline void inverseButterfly8(Cv8& a0, Cv8& a1, Cv8& a2, Cv8& a3, __m256 cw1, __m256 sw1, __m256 cw2, __m256 sw2)
{
    const Cv8 c0 = add8(a0, a2);
    const Cv8 c2 = mulUp8(cw1, sw1, sub8(a0, a2));
    const Cv8 c1 = add8(a1, a3);
    const Cv8 w3 = mulUp8(cw1, sw1, sub8(a1, a3));
    const Cv8 c3 = {_mm256_sub_ps(_mm256_setzero_ps(), w3.im), w3.re}; // times +i
    a0 = add8(c0, c1);
    a1 = mulUp8(cw2, sw2, sub8(c0, c1));
    a2 = add8(c2, c3);
    a3 = mulUp8(cw2, sw2, sub8(c2, c3));
}

// One butterfly of a pass on the columns at r, i (rows m apart).
template <void (*Butterfly)(Cv8&, Cv8&, Cv8&, Cv8&, __m256, __m256, __m256, __m256), LoadRow Load, StoreRow Store>
inline void columns8(float* r, float* i, int m, __m256 cw1, __m256 sw1, __m256 cw2, __m256 sw2)
{
    Cv8 a0 = {Load(r), Load(i)};
    Cv8 a1 = {Load(r + m), Load(i + m)};
    Cv8 a2 = {Load(r + 2 * m), Load(i + 2 * m)};
    Cv8 a3 = {Load(r + 3 * m), Load(i + 3 * m)};
    Butterfly(a0, a1, a2, a3, cw1, sw1, cw2, sw2);
    Store(r, a0.re);
    Store(i, a0.im);
    Store(r + m, a1.re);
    Store(i + m, a1.im);
    Store(r + 2 * m, a2.re);
    Store(i + 2 * m, a2.im);
    Store(r + 3 * m, a3.re);
    Store(i + 3 * m, a3.im);
}

template <LoadRow Load, StoreRow Store>
inline void forwardColumns8(float* r, float* i, int m, __m256 cw1, __m256 sw1, __m256 cw2, __m256 sw2)
{
    columns8<forwardButterfly8, Load, Store>(r, i, m, cw1, sw1, cw2, sw2);
}

template <LoadRow Load, StoreRow Store>
inline void inverseColumns8(float* r, float* i, int m, __m256 cw1, __m256 sw1, __m256 cw2, __m256 sw2)
{
    columns8<inverseButterfly8, Load, Store>(r, i, m, cw1, sw1, cw2, sw2);
}

using Columns8 = void (*)(float*, float*, int, __m256, __m256, __m256, __m256);

// forwardPass4 and inversePass4 of RealFftSse2Steps.h, eight columns at a time (m >= 8), in
// pass4's order.
template <Columns8 Columns>
void pass8(float* re, float* im, int N, int m, const float* tw)
{
    if (m >= kRealFftGroupsOneByOne) {
        for (int g = 0; g < N; g += 4 * m) {
            for (int j = 0; j < m; j += 8) {
                Columns(re + g + j, im + g + j, m, _mm256_loadu_ps(tw + j), _mm256_loadu_ps(tw + m + j),
                        _mm256_loadu_ps(tw + 2 * m + j), _mm256_loadu_ps(tw + 3 * m + j));
            }
        }
        return;
    }
    for (int j = 0; j < m; j += 8) {
        const __m256 cw1 = _mm256_loadu_ps(tw + j);
        const __m256 sw1 = _mm256_loadu_ps(tw + m + j);
        const __m256 cw2 = _mm256_loadu_ps(tw + 2 * m + j);
        const __m256 sw2 = _mm256_loadu_ps(tw + 3 * m + j);
        for (int g = j; g < N; g += 4 * m) {
            Columns(re + g, im + g, m, cw1, sw1, cw2, sw2);
        }
    }
}

// The first radix-4 pass (m = 4, the same twiddles for every group) on two groups at a time.
template <Columns8 Columns>
void firstPass8(float* re, float* im, int N, const float* tw)
{
    const __m256 cw1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw));
    const __m256 sw1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 4));
    const __m256 cw2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 8));
    const __m256 sw2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 12));
    for (int g = 0; g < N; g += 32) {
        Columns(re + g, im + g, 4, cw1, sw1, cw2, sw2);
    }
}

#else

// 32-bit x86 has eight vector registers, fewer than the butterflies above keep live (eight
// rows and four twiddles), and the compiler spilled their sums and the twiddles to the stack.
// Here the same operations on the same values, in an order that reads each row where it is
// first used and stores each result once it is made, so that at most eight vectors are live;
// the twiddles are read from their rows w, w + ws, w + 2 ws, w + 3 ws (cos and sin of the
// first, then of the second) where they are used.
template <LoadRow Load, StoreRow Store>
inline void forwardColumns8(float* r, float* i, int m, const float* w, int ws)
{
    const Cv8 t3 = mulDown8(loadRow(w + 2 * ws), loadRow(w + 3 * ws), {Load(r + 3 * m), Load(i + 3 * m)});
    const Cv8 a2 = {Load(r + 2 * m), Load(i + 2 * m)};
    const Cv8 u2 = mulDown8(loadRow(w), loadRow(w + ws), add8(a2, t3));
    const Cv8 v3 = mulDown8(loadRow(w), loadRow(w + ws), sub8(a2, t3)); // times -i below
    const Cv8 t1 = mulDown8(loadRow(w + 2 * ws), loadRow(w + 3 * ws), {Load(r + m), Load(i + m)});
    const __m256 a0re = Load(r);
    const __m256 b0re = _mm256_add_ps(a0re, t1.re);
    const __m256 b1re = _mm256_sub_ps(a0re, t1.re);
    Store(r, _mm256_add_ps(b0re, u2.re));
    Store(r + 2 * m, _mm256_sub_ps(b0re, u2.re));
    Store(r + m, _mm256_add_ps(b1re, v3.im));
    Store(r + 3 * m, _mm256_sub_ps(b1re, v3.im));
    const __m256 a0im = Load(i);
    const __m256 b0im = _mm256_add_ps(a0im, t1.im);
    const __m256 b1im = _mm256_sub_ps(a0im, t1.im);
    Store(i, _mm256_add_ps(b0im, u2.im));
    Store(i + 2 * m, _mm256_sub_ps(b0im, u2.im));
    Store(i + m, _mm256_sub_ps(b1im, v3.re));
    Store(i + 3 * m, _mm256_add_ps(b1im, v3.re));
}

// The rows are read twice: their differences first, their sums where the rows they replace
// may be written.
template <LoadRow Load, StoreRow Store>
inline void inverseColumns8(float* r, float* i, int m, const float* w, int ws)
{
    const Cv8 c2 = mulUp8(loadRow(w), loadRow(w + ws), sub8({Load(r), Load(i)}, {Load(r + 2 * m), Load(i + 2 * m)}));
    const Cv8 w3 =
        mulUp8(loadRow(w), loadRow(w + ws), sub8({Load(r + m), Load(i + m)}, {Load(r + 3 * m), Load(i + 3 * m)}));
    const Cv8 c3 = {_mm256_sub_ps(_mm256_setzero_ps(), w3.im), w3.re}; // times +i
    const Cv8 a2 = add8(c2, c3);
    const Cv8 g = sub8(c2, c3);
    const Cv8 c0 = add8({Load(r), Load(i)}, {Load(r + 2 * m), Load(i + 2 * m)});
    Store(r + 2 * m, a2.re);
    Store(i + 2 * m, a2.im);
    const Cv8 c1 = add8({Load(r + m), Load(i + m)}, {Load(r + 3 * m), Load(i + 3 * m)});
    Store(r, _mm256_add_ps(c0.re, c1.re));
    Store(i, _mm256_add_ps(c0.im, c1.im));
    const Cv8 f = sub8(c0, c1);
    const Cv8 a3 = mulUp8(loadRow(w + 2 * ws), loadRow(w + 3 * ws), g);
    Store(r + 3 * m, a3.re);
    Store(i + 3 * m, a3.im);
    const Cv8 a1 = mulUp8(loadRow(w + 2 * ws), loadRow(w + 3 * ws), f);
    Store(r + m, a1.re);
    Store(i + m, a1.im);
}

using Columns8 = void (*)(float*, float*, int, const float*, int);

// pass8 and firstPass8 above with the twiddles read by the columns: from the table where the
// groups are taken one by one, else from a copy on the stack made once per column block.
template <Columns8 Columns>
void pass8(float* re, float* im, int N, int m, const float* tw)
{
    if (m >= kRealFftGroupsOneByOne) {
        for (int g = 0; g < N; g += 4 * m) {
            for (int j = 0; j < m; j += 8) {
                Columns(re + g + j, im + g + j, m, tw + j, m);
            }
        }
        return;
    }
    alignas(32) float w[32];
    for (int j = 0; j < m; j += 8) {
        for (int k = 0; k < 4; ++k) {
            _mm256_store_ps(w + 8 * k, _mm256_loadu_ps(tw + k * m + j));
        }
        // The group walks by its row pointer: with a group index the compiler kept the index,
        // its step and its bound on the stack.
        for (float* r = re + j; r < im; r += 4 * m) {
            Columns(r, r + N, m, w, 8);
        }
    }
}

template <Columns8 Columns>
void firstPass8(float* re, float* im, int N, const float* tw)
{
    alignas(32) float w[32];
    for (int k = 0; k < 4; ++k) {
        _mm256_store_ps(w + 8 * k, _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 4 * k)));
    }
    for (int g = 0; g < N; g += 32) {
        Columns(re + g, im + g, 4, w, 8);
    }
}

#endif

// negatedSine of RealFftSse2Steps.h.
inline __m256 negatedSine8(__m256 s)
{
    return _mm256_xor_ps(s, _mm256_set1_ps(-0.0f));
}

// splitFourValues and joinFourValues of RealFftSse2Steps.h for bins k..k+7.
inline void splitEightValues(int n, const float* cosT, const float* sinT, float* d, int k, Cv8 z, Cv8 y)
{
    const int N = n / 2;
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 zr = z.re;
    const __m256 zi = z.im;
    const __m256 yr = reversed8(y.re);
    const __m256 yi = reversed8(y.im);
    const __m256 A = _mm256_add_ps(zr, yr);
    const __m256 B = _mm256_sub_ps(zi, yi);
    const __m256 C = _mm256_add_ps(zi, yi);
    const __m256 D = _mm256_sub_ps(zr, yr);
    const __m256 c = _mm256_loadu_ps(cosT + k);
    const __m256 s = _mm256_loadu_ps(sinT + k);
    const __m256 P = _mm256_sub_ps(_mm256_mul_ps(c, C), _mm256_mul_ps(s, D));
    const __m256 Q = _mm256_add_ps(_mm256_mul_ps(c, D), _mm256_mul_ps(s, C));
    _mm256_storeu_ps(d + k, _mm256_mul_ps(_mm256_add_ps(A, P), half));
    _mm256_storeu_ps(d + N + k, _mm256_mul_ps(_mm256_add_ps(B, Q), half));
    _mm256_storeu_ps(d + N - k - 7, reversed8(_mm256_mul_ps(_mm256_sub_ps(A, P), half)));
    _mm256_storeu_ps(d + n - k - 7, reversed8(_mm256_mul_ps(_mm256_sub_ps(Q, B), half)));
}

inline void splitEight(int n, const float* cosT, const float* sinT, float* d, int k)
{
    const int N = n / 2;
    splitEightValues(n, cosT, sinT, d, k, load8(d + k, d + N + k), load8(d + N - k - 7, d + n - k - 7));
}

inline void joinEightValues(const float* cosT, const float* sinT, int k, Cv8 x, Cv8 y, __m256 scale, Cv8& yk, Cv8& ym)
{
    const __m256 xr = x.re;
    const __m256 w = x.im;
    const __m256 yr = reversed8(y.re);
    const __m256 u = reversed8(y.im);
    const __m256 Fr = _mm256_add_ps(xr, yr);
    const __m256 Fi = _mm256_sub_ps(w, u);
    const __m256 Gr = _mm256_sub_ps(xr, yr);
    const __m256 Gi = _mm256_sub_ps(_mm256_sub_ps(_mm256_setzero_ps(), u), w);
    const __m256 c = _mm256_loadu_ps(cosT + k);
    const __m256 s = _mm256_loadu_ps(sinT + k);
    const __m256 Hr = _mm256_sub_ps(_mm256_mul_ps(negatedSine8(s), Gr), _mm256_mul_ps(c, Gi));
    const __m256 Hi = _mm256_sub_ps(_mm256_mul_ps(c, Gr), _mm256_mul_ps(s, Gi));
    yk = {_mm256_mul_ps(_mm256_add_ps(Fr, Hr), scale), _mm256_mul_ps(_mm256_add_ps(Fi, Hi), scale)};
    ym = {reversed8(_mm256_mul_ps(_mm256_sub_ps(Fr, Hr), scale)),
          reversed8(_mm256_mul_ps(_mm256_sub_ps(Hi, Fi), scale))};
}

inline void joinEight(int n, const float* cosT, const float* sinT, float* d, int k, __m256 scale)
{
    const int N = n / 2;
    Cv8 yk, ym;
    joinEightValues(cosT, sinT, k, load8(d + k, d + N + k), load8(d + N - k - 7, d + n - k - 7), scale, yk, ym);
    store8(d + k, d + N + k, yk);
    store8(d + N - k - 7, d + n - k - 7, ym);
}

// forwardHalfLevelSplit and joinInverseHalfLevel of RealFftSse2Steps.h: their edges and
// columns 4..7 with h-7..h-4 four lanes wide, then eight columns j..j+7 with h-j-7..h-j.
void forwardHalfLevelSplit8(int n, const float* cosT, const float* sinT, float* d, const float* tw)
{
    const int N = n / 2;
    const int h = N / 2;
    const float* re = d;
    const float* im = d + N;
    forwardHalfLevelSplitEdges(n, cosT, sinT, d, tw);
    forwardHalfLevelSplitFour(n, cosT, sinT, d, tw, 4);
#if defined(__i386__)
    // 32-bit x86 (eight vector registers): the j side, then the c side, then the two splits;
    // the values each split takes from the other side wait in a buffer on the stack.
    alignas(32) float wait[32];
    for (int j = 8; j < h / 2; j += 8) {
        const int c = h - j - 7;
        const Cv8 aj = load8(re + j, im + j);
        const Cv8 tj = mulDown8(_mm256_loadu_ps(tw + j), _mm256_loadu_ps(tw + h + j), load8(re + j + h, im + j + h));
        store8(wait, wait + 8, add8(aj, tj));
        store8(wait + 16, wait + 24, sub8(aj, tj));
        const Cv8 ac = load8(re + c, im + c);
        const Cv8 tc = mulDown8(_mm256_loadu_ps(tw + c), _mm256_loadu_ps(tw + h + c), load8(re + c + h, im + c + h));
        const Cv8 mc = sub8(ac, tc);
        const Cv8 zc = add8(ac, tc);
        splitEightValues(n, cosT, sinT, d, c, zc, load8(wait + 16, wait + 24));
        splitEightValues(n, cosT, sinT, d, j, load8(wait, wait + 8), mc);
    }
#else
    for (int j = 8; j < h / 2; j += 8) {
        const int c = h - j - 7;
        const __m256 cj = _mm256_loadu_ps(tw + j);
        const __m256 sj = _mm256_loadu_ps(tw + h + j);
        const __m256 cc = _mm256_loadu_ps(tw + c);
        const __m256 sc = _mm256_loadu_ps(tw + h + c);
        const Cv8 aj = load8(re + j, im + j);
        const Cv8 tj = mulDown8(cj, sj, load8(re + j + h, im + j + h));
        const Cv8 ac = load8(re + c, im + c);
        const Cv8 tc = mulDown8(cc, sc, load8(re + c + h, im + c + h));
        splitEightValues(n, cosT, sinT, d, j, add8(aj, tj), sub8(ac, tc));
        splitEightValues(n, cosT, sinT, d, c, add8(ac, tc), sub8(aj, tj));
    }
#endif
}

void joinInverseHalfLevel8(int n, const float* cosT, const float* sinT, float* d, const float* tw, float f)
{
    const int N = n / 2;
    const int h = N / 2;
    float* re = d;
    float* im = d + N;
    joinInverseHalfLevelEdges(n, cosT, sinT, d, tw, f);
    joinInverseHalfLevelFour(n, cosT, sinT, d, tw, _mm_set1_ps(f), 4);
    const __m256 scale = _mm256_set1_ps(f);
    for (int j = 8; j < h / 2; j += 8) {
        const int c = h - j - 7;
        Cv8 yj, ymc, yc, ymj;
        joinEightValues(cosT, sinT, j, load8(re + j, im + j), load8(re + h + c, im + h + c), scale, yj, ymc);
        joinEightValues(cosT, sinT, c, load8(re + c, im + c), load8(re + h + j, im + h + j), scale, yc, ymj);
        // Columns c before j: on 32-bit x86 fewer of these values then wait on the stack.
        const __m256 cc = _mm256_loadu_ps(tw + c);
        const __m256 sc = _mm256_loadu_ps(tw + h + c);
        store8(re + c, im + c, add8(yc, ymc));
        store8(re + c + h, im + c + h, mulUp8(cc, sc, sub8(yc, ymc)));
        const __m256 cj = _mm256_loadu_ps(tw + j);
        const __m256 sj = _mm256_loadu_ps(tw + h + j);
        store8(re + j, im + j, add8(yj, ymj));
        store8(re + j + h, im + j + h, mulUp8(cj, sj, sub8(yj, ymj)));
    }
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
        quadsInPlace<tilePairForward>(n, tables.bitRev + n + realFftTileListInts(n), data);
        const float* tw = sinT + n;
        const int top = realFftTopQuarter(N);
        firstPass8<forwardColumns8<loadTwoGroupsRow, storeTwoGroupsRow>>(re, im, N, tw);
        tw += 16;
        for (int m = 16; m <= top; m *= 4) {
            pass8<forwardColumns8<loadRow, storeRow>>(re, im, N, m, tw);
            tw += 4 * m;
        }
        if (4 * top < N) {
            forwardHalfLevelSplit8(n, cosT, sinT, data, tw);
            return;
        }
        splitEdges(n, cosT, sinT, data);
        splitFour(n, cosT, sinT, data, 4);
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
        const int top = realFftTopQuarter(N);
        const float* rows[16];
        int passes = 0;
        const float* tw = sinT + n;
        for (int m = 4; m <= top; m *= 4) {
            rows[passes++] = tw;
            tw += 4 * m;
        }
        if (4 * top < N) {
            joinInverseHalfLevel8(n, cosT, sinT, data, tw, f);
        } else {
            joinEdges(n, cosT, sinT, data, f);
            joinFour(n, cosT, sinT, data, 4, _mm_set1_ps(f));
            const __m256 scale = _mm256_set1_ps(f);
            for (int k = 8; k < N / 2; k += 8) {
                joinEight(n, cosT, sinT, data, k, scale);
            }
            joinOne(n, cosT, sinT, data, N / 2, f);
        }
        for (int m = top; m >= 16; m /= 4) {
            pass8<inverseColumns8<loadRow, storeRow>>(re, im, N, m, rows[--passes]);
        }
        firstPass8<inverseColumns8<loadTwoGroupsRow, storeTwoGroupsRow>>(re, im, N, rows[0]);
        quadsInPlace<tilePairInverse>(n, tables.bitRev + n + realFftTileListInts(n), data);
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
