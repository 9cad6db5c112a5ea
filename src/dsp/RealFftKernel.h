#pragma once

#include "RealFft.h"

// One implementation of RealFft's three operations for one instruction set. All of them give
// the packed spectrum of RealFft.h; the vector ones give bit for bit the same numbers as each
// other (the same operations in the same order, only more lanes at a time), while the scalar
// one is the plain radix-2 algorithm and agrees with them to single-precision accuracy.
//
// A kernel only reads the object's tables; the caller has built them for n (a power of two,
// at least 2) before it calls.
class RealFftKernel {
public:
    virtual const char* name() const = 0;
    virtual void window(const RealFft& tables, int n, float* data) const = 0;
    virtual void forward(const RealFft& tables, int n, float* data) const = 0;
    virtual void inverse(const RealFft& tables, int n, float* data) const = 0;

protected:
    ~RealFftKernel() = default; // the kernels are constants that live as long as the program
};

// The plain radix-2 real-input algorithm, one value at a time: on every target.
const RealFftKernel& realFftScalarKernel();
// Four lanes with SSE2; null when the build has no SSE2 (or ZV_FFT_SCALAR is on).
const RealFftKernel* realFftSse2Kernel();
// Eight lanes with AVX; null when not built in or when this processor or its operating
// system cannot run AVX.
const RealFftKernel* realFftAvxKernel();
// The fastest of the above that this processor runs: what a new RealFft uses.
const RealFftKernel& realFftBestKernel();

// The vector kernels' twiddles, stored after the n values of sinTable. For a complex transform
// of N = n/2 points (n >= kRealFftMinVectorLength) the table holds, for each radix-4 pass with
// quarter span m = 4, 16, 64, ... up to the largest power of 4 with 4m <= N, four rows of m
// values: cos and sin of 2 pi j / 4m, then cos and sin of 2 pi 2j / 4m (j = 0..m-1), copied from
// cosTable and sinTable; then, when log2(N) is odd, cos and sin of 2 pi j / N for j < N/2.
constexpr int kRealFftMinVectorLength = 32;
// The quarter span of the last radix-4 pass for N >= 16: the largest power of 4 with 16 of it
// at most N. When 4 times it is less than N, one single level follows.
inline int realFftTopQuarter(int N)
{
    int m = 4;
    while (m * 16 <= N) {
        m *= 4;
    }
    return m;
}
// Floats after sinTable[n - 1] that the twiddles take (0 for short lengths).
int realFftTwiddleFloats(int n);
// Fills those floats from the first n values of cosTable and sinTable.
void realFftBuildTwiddles(int n, const float* cosTable, const float* sinTable, float* twiddles);

// The vector kernels' list of bit-reversal tiles, stored after the n values of bitRev. The
// reversal moves 4x4 tiles: the tile at column block b (floats 4b..4b+3 of each quarter) goes
// to block rev(b) (b with its log2(n/16) bits reversed). The list holds the number of blocks
// with rev(b) == b and the number of pairs b < rev(b), then those blocks, then the pairs as
// b, rev(b); so the kernels walk it without a test per block.
int realFftTileListInts(int n);
void realFftBuildTileList(int n, const int* bitRev, int* list);

// The eight-lane kernel's list of tile quads, stored after the tile list (n >= 64). Quad b
// (b even, b < n/32) is the four blocks b, b+1, b+h, b+h+1 with h = n/32: two pairs of
// neighbouring blocks, each pair one row of eight floats per quarter. The reversal takes quad
// b onto quad rev(b) (blocks b -> rev(b), b+1 -> rev(b)+h, b+h -> rev(b)+1). Laid out as the
// tile list: the number of quads with rev(b) == b, the number of pairs b < rev(b), those quads,
// then the pairs.
int realFftQuadListInts(int n);
void realFftBuildQuadList(int n, const int* bitRev, int* list);
