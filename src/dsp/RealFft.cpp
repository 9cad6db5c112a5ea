/*
 * Owns the transform's lookup tables and leaves the arithmetic to a kernel. The three operations
 * share one pattern: a length other than size rebuilds the tables through init, and the kernel
 * runs only if size is nonzero afterwards, so size doubles as the flag for usable tables.
 */
#include "RealFft.h"

#include "RealFftKernel.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {

bool validLength(int n)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
    return n >= 2 && (n & (n - 1)) == 0;
}

// The float tables start on a cache line: the vector kernels read them four and eight at a
// time, and from the eight-byte boundary of the 32-bit Windows heap many of those reads
// crossed a line.
constexpr std::align_val_t kTableAlignment{64};

float* newTable(int count)
{
    return static_cast<float*>(::operator new[](sizeof(float) * static_cast<size_t>(count), kTableAlignment));
}

void deleteTable(float* table)
{
    ::operator delete[](table, kTableAlignment);
}

} // namespace

RealFft::RealFft()
    : pi(3.1415927f), size(0), bitRev(nullptr), cosTable(nullptr), sinTable(nullptr), kernel(&realFftBestKernel())
{}

RealFft::~RealFft()
{
    freeTables();
}

void RealFft::freeTables()
{
    delete[] bitRev;
    deleteTable(cosTable);
    deleteTable(sinTable);
    // Null pointers let init's catch and the destructor free again without harm.
    bitRev = nullptr;
    cosTable = nullptr;
    sinTable = nullptr;
    size = 0;
}

void RealFft::init(int newSize)
{
    freeTables();
    if (!validLength(newSize)) {
        return;
    }
    try {
        bitRev = new int[newSize + realFftTileListInts(newSize) + realFftQuadListInts(newSize)];
        cosTable = newTable(newSize);
        sinTable = newTable(newSize + realFftTwiddleFloats(newSize));
    } catch (...) {
        freeTables();
        throw;
    }
    size = newSize;

    bitRev[0] = 0;
    bitRev[newSize - 1] = newSize - 1;
    int j = 0;
    for (int i = 1; i < newSize - 1; ++i) {
        // Adds one to j from the top bit down, carrying rightwards: for newSize 8, j runs 4, 2, 6,
        // 1, 5, 3.
        int d = newSize / 2;
        j ^= d;
        while (d > j) {
            d /= 2;
            j ^= d;
        }
        bitRev[i] = j;
    }
    // Angles in double from the single-precision pi, rounded once to float.
    const double p = pi;
    for (int i = 0; i < newSize; ++i) {
        const double angle = static_cast<double>(i) * p * 2 / newSize;
        cosTable[i] = static_cast<float>(std::cos(angle));
        sinTable[i] = static_cast<float>(std::sin(angle));
    }
    realFftBuildTwiddles(newSize, cosTable, sinTable, sinTable + newSize);
    realFftBuildTileList(newSize, bitRev, bitRev + newSize);
    // The AVX kernel reads the quad list at this same offset, so both must change together.
    realFftBuildQuadList(newSize, bitRev, bitRev + newSize + realFftTileListInts(newSize));
}

void RealFft::window(int n, float* data)
{
    if (n != size) {
        init(n);
    }
    if (size != 0) {
        kernel->window(*this, n, data);
    }
}

void RealFft::forward(int n, float* data)
{
    if (n != size) {
        init(n);
    }
    if (size != 0) {
        kernel->forward(*this, n, data);
    }
}

void RealFft::inverse(int n, float* data)
{
    if (n != size) {
        init(n);
    }
    // Still 0 after an invalid n: data stays untouched, but the tables of the earlier length are
    // gone.
    if (size != 0) {
        kernel->inverse(*this, n, data);
    }
}
