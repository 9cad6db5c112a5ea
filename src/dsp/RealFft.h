#pragma once

class RealFftKernel;

// In-place FFT of a real signal whose length is a power of two, its exact inverse and a
// periodic Hann window, all on one float array.
//
// Packed spectrum of x[0..n-1] (X[k] = sum x[t] e^(-2 pi i k t / n)):
//   data[0]       = X[0]
//   data[k]       = Re X[k]   for 1 <= k <= n/2 - 1
//   data[n/2]     = Re X[n/2]
//   data[n - k]   = -Im X[k]  for 1 <= k <= n/2 - 1
// forward does not scale; inverse includes the 1/n factor, so inverse(forward(x)) == x.
//
// The object keeps the tables for the last length it was used with and rebuilds them when an
// operation is called with another length; that rebuild is the only allocation. The arithmetic
// is done by the fastest kernel this processor runs (RealFftKernel.h: SSE2 or AVX, the plain
// radix-2 algorithm without them); the vector kernels give identical numbers.
// Lengths that are not a power of two of at least 2 build no tables and leave data untouched.
class RealFft {
public:
    RealFft();
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // Frees the old tables and builds bitRev, cosTable and sinTable for size. Throws
    // std::bad_alloc when out of memory; the object then holds no tables (size 0).
    void init(int size);
    // data[i] *= 0.5 - 0.5 cos(2 pi i / size): 0 at i = 0, 1 at i = size/2.
    void window(int size, float* data);
    // Real signal -> packed spectrum, unscaled.
    void forward(int size, float* data);
    // Packed spectrum -> real signal, including the 1/size factor.
    void inverse(int size, float* data);

    float pi;        // 3.1415927f; every table angle is computed from it
    int size;        // length of the tables, 0 while there are none
    int* bitRev;     // bitRev[i] = i with its log2(size) low bits reversed, then the tile and quad lists
    float* cosTable; // cos(2 pi i / size)
    float* sinTable; // sin(2 pi i / size), followed by the vector kernels' twiddles

    // Makes this object compute with another kernel from RealFftKernel.h (tests compare them).
    void setKernel(const RealFftKernel& k) { kernel = &k; }

private:
    void freeTables();

    const RealFftKernel* kernel;
};
