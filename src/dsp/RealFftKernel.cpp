#include "RealFftKernel.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Whether this processor and its operating system run AVX: the processor has it, and the
// operating system saves the YMM registers (OSXSAVE, then XCR0 bits 1 and 2).
bool processorRunsAvx()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    const unsigned osxsave = 1u << 27;
    const unsigned avx = 1u << 28;
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) {
        return false;
    }
    unsigned xcr0Low = 0, xcr0High = 0;
    // This instruction faults unless OSXSAVE is set, so the test above must come first; ECX = 0
    // selects XCR0.
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    return (xcr0Low & 6u) == 6u;
#else
    return false;
#endif
}

} // namespace

// The AVX kernel's own file is compiled for AVX; nothing of it runs before the check above.
const RealFftKernel* realFftAvxKernelBuiltIn();

const RealFftKernel* realFftAvxKernel()
{
    // The processor is queried once, on the first call.
    static const bool runs = processorRunsAvx();
    return runs ? realFftAvxKernelBuiltIn() : nullptr;
}

const RealFftKernel& realFftBestKernel()
{
    if (const RealFftKernel* avx = realFftAvxKernel()) {
        return *avx;
    }
    if (const RealFftKernel* sse2 = realFftSse2Kernel()) {
        return *sse2;
    }
    return realFftScalarKernel();
}

int realFftTwiddleFloats(int n)
{
    if (n < kRealFftMinVectorLength) {
        return 0;
    }
    const int N = n / 2;
    const int top = realFftTopQuarter(N);
    int floats = 0;
    for (int m = 4; m <= top; m *= 4) {
        floats += 4 * m;
    }
    // For n = 64, N is 32 and top is 4: the one pass takes 16 floats and the single level 32, 48
    // in all.
    if (4 * top < N) {
        floats += N;
    }
    return floats;
}

void realFftBuildTwiddles(int n, const float* cosTable, const float* sinTable, float* twiddles)
{
    if (n < kRealFftMinVectorLength) {
        return;
    }
    const int N = n / 2;
    const int top = realFftTopQuarter(N);
    float* t = twiddles;
    for (int m = 4; m <= top; m *= 4) {
        const int step = n / (4 * m);
        for (int j = 0; j < m; ++j) {
            t[j] = cosTable[j * step];
            t[m + j] = sinTable[j * step];
            t[2 * m + j] = cosTable[2 * j * step];
            t[3 * m + j] = sinTable[2 * j * step];
        }
        t += 4 * m;
    }
    if (4 * top < N) {
        for (int j = 0; j < N / 2; ++j) {
            t[j] = cosTable[2 * j];
            t[N / 2 + j] = sinTable[2 * j];
        }
    }
}

int realFftTileListInts(int n)
{
    return n < kRealFftMinVectorLength ? 0 : 2 + n / 16 + n / 16;
}

namespace {

// The blocks b = 0, step, 2 step, ... below end that bit reversal leaves in place, then the pairs
// b < rev(b) that trade places (rev(b) = bitRev[4 b] / 4), as the tile and quad lists hold them.
void buildSelfAndPairs(const int* bitRev, int end, int step, int* list)
{
    int selfCount = 0;
    for (int b = 0; b < end; b += step) {
        selfCount += (bitRev[b * 4] >> 2) == b;
    }
    int* self = list + 2;
    int* pairs = self + selfCount;
    int pairCount = 0;
    for (int b = 0; b < end; b += step) {
        const int other = bitRev[b * 4] >> 2;
        if (other == b) {
            *self++ = b;
        } else if (b < other) {
            pairs[2 * pairCount] = b;
            pairs[2 * pairCount + 1] = other;
            ++pairCount;
        }
    }
    list[0] = selfCount;
    list[1] = pairCount;
}

} // namespace

void realFftBuildTileList(int n, const int* bitRev, int* list)
{
    if (n < kRealFftMinVectorLength) {
        return;
    }
    buildSelfAndPairs(bitRev, n / 16, 1, list);
}

int realFftQuadListInts(int n)
{
    return n < 64 ? 0 : 2 + n / 64;
}

void realFftBuildQuadList(int n, const int* bitRev, int* list)
{
    if (n < 64) {
        return;
    }
    buildSelfAndPairs(bitRev, n / 32, 2, list);
}
