#include "RealFft.h"

#include "AllocationCounter.h"
#include "PitchDetector.h"
#include "RealFftKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr float kEps = 5.9604645e-8f; // 2^-24, the unit roundoff of float

// The plain radix-2 real-input algorithm, written out step by step: bit-reversal permutation,
// the decimation-in-time stage loop forward, the decimation-in-frequency inverse with its
// 2/n scaling. RealFft may compute differently but must give these numbers.
class ReferenceFft {
public:
    explicit ReferenceFft(int n) : n_(n), bitRev_(n), cos_(n), sin_(n)
    {
        const float pi = 3.1415927f;
        bitRev_[0] = 0;
        bitRev_[n - 1] = n - 1;
        int j = 0;
        for (int i = 1; i < n - 1; ++i) {
            int d = n / 2;
            j ^= d;
            while (d > j) {
                d /= 2;
                j ^= d;
            }
            bitRev_[i] = j;
        }
        for (int i = 0; i < n; ++i) {
            cos_[i] = static_cast<float>(std::cos(static_cast<double>(i) * pi * 2 / n));
            sin_[i] = static_cast<float>(std::sin(static_cast<double>(i) * pi * 2 / n));
        }
    }

    void forward(std::vector<float>& x) const
    {
        permute(x);
        for (int s = 2; s <= n_; s *= 2) {
            const int h = s / 2, q = s / 4;
            for (int b = 0; b < n_; b += s) {
                const float t = x[b + h];
                x[b + h] = x[b] - t;
                x[b] = x[b] + t;
                for (int k = 1; k < q; ++k) {
                    const float c = cos_[k * n_ / s], d = sin_[k * n_ / s];
                    const float a = x[b + s - k], e = x[b + h + k];
                    const float t1 = a * c + e * d, t2 = e * c - a * d;
                    const float old = x[b + h - k];
                    x[b + h + k] = t1 - old;
                    x[b + s - k] = t1 + old;
                    x[b + h - k] = x[b + k] - t2;
                    x[b + k] = x[b + k] + t2;
                }
            }
        }
    }

    void inverse(std::vector<float>& x) const
    {
        x[0] *= 0.5f;
        x[n_ / 2] *= 0.5f;
        for (int s = n_; s >= 2; s /= 2) {
            const int h = s / 2, q = s / 4;
            for (int b = 0; b < n_; b += s) {
                const float a = x[b], e = x[b + h];
                x[b] = a + e;
                x[b + h] = a - e;
                for (int k = 1; k < q; ++k) {
                    const float c = cos_[k * n_ / s], d = sin_[k * n_ / s];
                    const float x1 = x[b + k], x2 = x[b + h - k], x3 = x[b + s - k], x4 = x[b + h + k];
                    x[b + k] = x1 + x2;
                    x[b + h - k] = x3 - x4;
                    x[b + h + k] = (x3 + x4) * d + (x1 - x2) * c;
                    x[b + s - k] = (x3 + x4) * c - (x1 - x2) * d;
                }
            }
        }
        permute(x);
        const float scale = 2.0f / static_cast<float>(n_);
        for (float& v : x) {
            v *= scale;
        }
    }

private:
    void permute(std::vector<float>& x) const
    {
        for (int i = 1; i < n_ - 1; ++i) {
            const int j = bitRev_[i];
            if (i < j) {
                std::swap(x[i], x[j]);
            }
        }
    }

    int n_;
    std::vector<int> bitRev_;
    std::vector<float> cos_, sin_;
};

std::vector<float> randomSignal(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) {
        v = dist(gen);
    }
    return x;
}

double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x) {
        sum += static_cast<double>(v) * v;
    }
    return std::sqrt(sum / static_cast<double>(x.size()));
}

double maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    }
    return worst;
}

// How far two correct single-precision transforms of length n may differ, for outputs of RMS
// size `level`. Each of the log2(n) butterfly levels rounds every value with a relative error
// of at most eps (the table twiddles carry one more eps each), so either result lies within
// about log2(n) * eps * level of the exact one and the two within twice that. Another factor
// of two leaves room for unlucky accumulation (observed: at most 1.5 log2(n) eps). A wrong
// index, sign or twiddle gives differences of the order of `level` itself, far above this.
double tolerance(int n, double level)
{
    return 4.0 * std::log2(static_cast<double>(n)) * kEps * level;
}

// Every kernel this build has and this processor runs: the scalar one always.
std::vector<const RealFftKernel*> kernelsHere()
{
    std::vector<const RealFftKernel*> kernels{&realFftScalarKernel()};
    if (const RealFftKernel* sse2 = realFftSse2Kernel()) {
        kernels.push_back(sse2);
    }
    if (const RealFftKernel* avx = realFftAvxKernel()) {
        kernels.push_back(avx);
    }
    return kernels;
}

// A transform object that computes with the kernel under test.
struct KernelFft : RealFft {
    explicit KernelFft(const RealFftKernel* kernel) { setKernel(*kernel); }
};

class RealFftSizes : public ::testing::TestWithParam<std::tuple<const RealFftKernel*, int>> {
protected:
    const RealFftKernel* kernel() const { return std::get<0>(GetParam()); }
    int size() const { return std::get<1>(GetParam()); }
};

TEST_P(RealFftSizes, ForwardAndInverseMatchTheRadix2Algorithm)
{
    const int n = size();
    const ReferenceFft reference(n);
    KernelFft fft(kernel());
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const std::vector<float> x = randomSignal(n, seed * 7919u + static_cast<unsigned>(n));
        std::vector<float> expected = x;
        std::vector<float> actual = x;
        reference.forward(expected);
        fft.forward(n, actual.data());
        EXPECT_LE(maxDifference(expected, actual), tolerance(n, rms(expected))) << "forward, seed " << seed;

        // Inverse of an arbitrary packed spectrum, not only of one that forward produced.
        std::vector<float> spectrum = randomSignal(n, seed * 104729u + static_cast<unsigned>(n));
        std::vector<float> expectedBack = spectrum;
        reference.inverse(expectedBack);
        fft.inverse(n, spectrum.data());
        EXPECT_LE(maxDifference(expectedBack, spectrum), tolerance(n, rms(expectedBack))) << "inverse, seed " << seed;
    }
}

TEST_P(RealFftSizes, InverseRestoresTheInput)
{
    const int n = size();
    KernelFft fft(kernel());
    const std::vector<float> x = randomSignal(n, 99u + static_cast<unsigned>(n));
    std::vector<float> y = x;
    fft.forward(n, y.data());
    fft.inverse(n, y.data());
    EXPECT_LE(maxDifference(x, y), tolerance(n, rms(x)));
}

TEST_P(RealFftSizes, ConstantGoesToBinZeroOnly)
{
    const int n = size();
    KernelFft fft(kernel());
    std::vector<float> x(n, 0.75f);
    fft.forward(n, x.data());
    EXPECT_FLOAT_EQ(x[0], 0.75f * n);
    for (int i = 1; i < n; ++i) {
        EXPECT_NEAR(x[i], 0.0f, tolerance(n, 0.75 * n)) << "index " << i;
    }
}

TEST_P(RealFftSizes, ImpulseAtZeroIsFlat)
{
    const int n = size();
    KernelFft fft(kernel());
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    fft.forward(n, x.data());
    for (int i = 0; i <= n / 2; ++i) {
        EXPECT_NEAR(x[i], 1.0f, tolerance(n, 1.0)) << "index " << i;
    }
    for (int i = n / 2 + 1; i < n; ++i) {
        EXPECT_NEAR(x[i], 0.0f, tolerance(n, 1.0)) << "index " << i;
    }
}

// Fixes the signs of the packed layout: Re X[k] at k, -Im X[k] at n - k.
TEST_P(RealFftSizes, ImpulseAtOneGivesCosineAndPlusSine)
{
    const int n = size();
    KernelFft fft(kernel());
    std::vector<float> x(n, 0.0f);
    x[1] = 1.0f;
    fft.forward(n, x.data());
    const double twoPi = 2.0 * 3.14159265358979323846;
    EXPECT_NEAR(x[0], 1.0, tolerance(n, 1.0));
    EXPECT_NEAR(x[n / 2], -1.0, tolerance(n, 1.0));
    for (int k = 1; k < n / 2; ++k) {
        EXPECT_NEAR(x[k], std::cos(twoPi * k / n), tolerance(n, 1.0)) << "k " << k;
        EXPECT_NEAR(x[n - k], std::sin(twoPi * k / n), tolerance(n, 1.0)) << "k " << k;
    }
}

// What the pitch detector relies on: with the upper half zero, inverse gives the even sequence
// (1/n)(v[0] + 2 sum v[k] cos(2 pi k t / n) + v[n/2] (-1)^t).
TEST_P(RealFftSizes, InverseOfAHalfSpectrumIsTheEvenCosineSum)
{
    const int n = size();
    KernelFft fft(kernel());
    std::vector<float> v = randomSignal(n, 5u + static_cast<unsigned>(n));
    std::fill(v.begin() + n / 2 + 1, v.end(), 0.0f);
    std::vector<double> expected(n);
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int t = 0; t < n; ++t) {
        double sum = v[0] + v[n / 2] * ((t % 2 == 0) ? 1.0 : -1.0);
        for (int k = 1; k < n / 2; ++k) {
            sum += 2.0 * v[k] * std::cos(twoPi * static_cast<double>((static_cast<long long>(k) * t) % n) / n);
        }
        expected[t] = sum / n;
    }
    fft.inverse(n, v.data());
    double level = 0.0;
    for (double e : expected) {
        level += e * e;
    }
    level = std::sqrt(level / n);
    for (int t = 0; t < n; ++t) {
        ASSERT_NEAR(v[t], expected[t], tolerance(n, level)) << "t " << t;
        ASSERT_NEAR(v[t], v[(n - t) % n], tolerance(n, level)) << "t " << t;
    }
}

// 32 and up take the vector kernels' own steps (64 and up the eight-lane ones); 64, 256 and
// 4096 have an odd number of complex levels.
INSTANTIATE_TEST_SUITE_P(Lengths, RealFftSizes,
                         ::testing::Combine(::testing::ValuesIn(kernelsHere()),
                                            ::testing::Values(2, 4, 8, 16, 32, 64, 256, 2048, 4096)),
                         [](const ::testing::TestParamInfo<RealFftSizes::ParamType>& info) {
                             return std::string(std::get<0>(info.param)->name()) + "_"
                                    + std::to_string(std::get<1>(info.param));
                         });

// The same bits, not only equal values: +0 and -0 compare equal as floats.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

// Inputs where the order of operations shows: random values, signed zeros beside ones and
// signed zeros alone (a zero's sign after an addition depends on which operands met), and
// values so small that their products underflow.
std::vector<float> agreementInput(int kind, int n, unsigned seed)
{
    std::vector<float> x = randomSignal(n, seed + static_cast<unsigned>(n));
    std::mt19937 gen(seed * 31u + static_cast<unsigned>(n));
    for (float& v : x) {
        const unsigned r = gen() % 4;
        if (kind == 1) {
            v = r == 0 ? 0.0f : r == 1 ? -0.0f : r == 2 ? 1.0f : -1.0f;
        } else if (kind == 2) {
            v = -0.0f;
        } else if (kind == 3) {
            v *= 1e-30f;
        }
    }
    return x;
}

// The vector kernels do the same operations in the same order, four or eight lanes at a time:
// their numbers agree bit for bit, so the plug-in sounds the same on every processor.
TEST(RealFftKernels, VectorKernelsAgreeBitForBit)
{
    const RealFftKernel* sse2 = realFftSse2Kernel();
    const RealFftKernel* avx = realFftAvxKernel();
    if (sse2 == nullptr || avx == nullptr) {
        GTEST_SKIP() << "needs both the SSE2 and the AVX kernel";
    }
    for (int n : {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384}) {
        KernelFft four(sse2);
        KernelFft eight(avx);
        for (int kind = 0; kind < 4; ++kind) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                std::vector<float> a = agreementInput(kind, n, seed);
                std::vector<float> b = a;
                four.window(n, a.data());
                eight.window(n, b.data());
                ASSERT_TRUE(sameBits(a, b)) << "window, n " << n << " input " << kind;
                four.forward(n, a.data());
                eight.forward(n, b.data());
                ASSERT_TRUE(sameBits(a, b)) << "forward, n " << n << " input " << kind;
                four.inverse(n, a.data());
                eight.inverse(n, b.data());
                ASSERT_TRUE(sameBits(a, b)) << "inverse, n " << n << " input " << kind;
                // The inverse of values that no forward transform made.
                a = agreementInput(kind, n, seed + 100u);
                b = a;
                four.inverse(n, a.data());
                eight.inverse(n, b.data());
                ASSERT_TRUE(sameBits(a, b)) << "inverse alone, n " << n << " input " << kind;
            }
        }
    }
}

TEST(RealFftKernels, ANewObjectUsesTheFastestKernelHere)
{
    const std::vector<const RealFftKernel*> kernels = kernelsHere();
    EXPECT_EQ(&realFftBestKernel(), kernels.back());
    // The vector kernels exist where the compiler targets SSE2 (every x86 build here), and
    // ZV_FFT_SCALAR leaves only the scalar one.
#if defined(ZV_FFT_SCALAR)
    EXPECT_EQ(kernels.size(), 1u);
#elif defined(__SSE2__)
    EXPECT_NE(realFftSse2Kernel(), nullptr);
#endif
}

// The detector with the plain radix-2 kernel and with each other one, side by side on the same
// tones at the rates of the detector's own tests: every analysis finds the same period, except
// where the lag function has two maxima equal to rounding accuracy, which any change of the
// arithmetic may tip either way (a few analyses in thousands). There the other kernel's lag
// must be a maximum of the radix-2 lag function too, to within the transforms' tolerance; a
// wrong transform misses by far more.
TEST(RealFftKernels, TheDetectorFindsTheSamePeriodsWithEveryKernel)
{
    const double twoPi = 2.0 * 3.14159265358979323846;
    const int rates[] = {22050, 32000, 44100, 48000, 50000, 88200, 96000, 192000};
    const double frequencies[] = {82.0, 110.0, 146.8, 196.0, 261.6, 349.2, 440.0, 587.3};
    for (const RealFftKernel* kernel : kernelsHere()) {
        int analyses = 0;
        int ties = 0;
        for (int rate : rates) {
            auto plain = std::make_unique<PitchDetector>();
            auto other = std::make_unique<PitchDetector>();
            plain->fft.setKernel(realFftScalarKernel());
            other->fft.setKernel(*kernel);
            plain->configure(rate);
            other->configure(rate);
            int pitched = 0;
            int here = 0;
            for (double f : frequencies) {
                // Half a second of each tone, with three harmonics, as a voice would have.
                double phase = 0.0;
                for (int i = 0; i < rate / 2; ++i) {
                    const float x =
                        static_cast<float>(0.3 * std::sin(twoPi * phase) + 0.15 * std::sin(2 * twoPi * phase)
                                           + 0.08 * std::sin(3 * twoPi * phase));
                    phase += f / rate;
                    phase -= std::floor(phase);
                    plain->process(x);
                    other->process(x);
                    if (plain->hopCounter != 0) {
                        continue;
                    }
                    ++here;
                    pitched += plain->period != 0;
                    if (other->period == plain->period) {
                        continue;
                    }
                    ++ties;
                    ASSERT_NE(other->period, 0) << kernel->name() << ", " << rate << " Hz, " << f << " Hz";
                    ASSERT_NE(plain->period, 0) << kernel->name() << ", " << rate << " Hz, " << f << " Hz";
                    const double best = plain->frame[plain->period];
                    const double theirs = plain->frame[other->period];
                    EXPECT_LE(best - theirs, tolerance(plain->ringSize, best))
                        << kernel->name() << ", " << rate << " Hz, " << f << " Hz: lags " << plain->period << " and "
                        << other->period;
                }
            }
            analyses += here;
            EXPECT_GT(pitched, here / 2) << rate << " Hz"; // the tones were found, not only silence
        }
        EXPECT_LE(ties, analyses / 200) << kernel->name() << ": " << ties << " of " << analyses;
    }
}

TEST(RealFft, NewObjectHasNoTables)
{
    const long before = AllocationCounter::allocations();
    RealFft fft;
    EXPECT_EQ(AllocationCounter::allocations(), before);
    EXPECT_EQ(fft.pi, 3.1415927f);
    EXPECT_EQ(fft.size, 0);
    EXPECT_EQ(fft.bitRev, nullptr);
    EXPECT_EQ(fft.cosTable, nullptr);
    EXPECT_EQ(fft.sinTable, nullptr);
}

TEST(RealFft, TablesHoldBitReversalAndTheUnitCircle)
{
    for (int n : {2, 8, 2048, 4096}) {
        RealFft fft;
        fft.init(n);
        ASSERT_EQ(fft.size, n);
        const int bits = static_cast<int>(std::log2(n));
        for (int i = 0; i < n; ++i) {
            int reversed = 0;
            for (int b = 0; b < bits; ++b) {
                reversed |= ((i >> b) & 1) << (bits - 1 - b);
            }
            ASSERT_EQ(fft.bitRev[i], reversed) << "n " << n << " i " << i;
            const double angle = static_cast<double>(i) * 3.1415927f * 2 / n;
            ASSERT_EQ(fft.cosTable[i], static_cast<float>(std::cos(angle))) << "n " << n << " i " << i;
            ASSERT_EQ(fft.sinTable[i], static_cast<float>(std::sin(angle))) << "n " << n << " i " << i;
        }
    }
}

TEST(RealFft, WindowIsAPeriodicHann)
{
    for (int n : {2048, 4096}) {
        RealFft fft;
        std::vector<float> w(n, 1.0f);
        fft.window(n, w.data());
        EXPECT_EQ(fft.size, n);
        EXPECT_EQ(w[0], 0.0f);
        EXPECT_EQ(w[n / 2], 1.0f);
        for (int i = 1; i < n; ++i) {
            ASSERT_NEAR(w[i], w[n - i], 2 * kEps) << "i " << i;
            ASSERT_NEAR(w[i], 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / n), 4 * kEps) << "i " << i;
        }
        // It scales rather than overwrites.
        std::vector<float> x(n, -3.0f);
        fft.window(n, x.data());
        EXPECT_FLOAT_EQ(x[n / 4], -3.0f * w[n / 4]);
    }
}

TEST(RealFft, ALengthChangeRebuildsAndMatchesAFreshObject)
{
    const std::vector<float> x = randomSignal(4096, 42u);
    RealFft fresh;
    std::vector<float> expected = x;
    fresh.forward(4096, expected.data());

    RealFft used;
    used.init(2048);
    std::vector<float> small = randomSignal(2048, 7u);
    used.forward(2048, small.data());
    std::vector<float> actual = x;
    used.forward(4096, actual.data());
    EXPECT_EQ(used.size, 4096);
    EXPECT_EQ(actual, expected);

    // And back: tables for 2048 again.
    std::vector<float> again = randomSignal(2048, 7u);
    std::vector<float> freshSmall = again;
    RealFft other;
    other.forward(2048, freshSmall.data());
    used.forward(2048, again.data());
    EXPECT_EQ(used.size, 2048);
    EXPECT_EQ(again, freshSmall);
}

TEST(RealFft, RebuildAndDestructionFreeTheTables)
{
    const long before = AllocationCounter::live();
    {
        RealFft fft;
        fft.init(2048);
        EXPECT_EQ(AllocationCounter::live(), before + 3);
        std::vector<float> x(4096, 1.0f);
        const long afterFirst = AllocationCounter::live();
        fft.inverse(4096, x.data());
        EXPECT_EQ(AllocationCounter::live(), afterFirst); // three freed, three new
        const long calls = AllocationCounter::allocations();
        fft.window(4096, x.data());
        fft.forward(4096, x.data());
        fft.inverse(4096, x.data());
        EXPECT_EQ(AllocationCounter::allocations(), calls) << "same length: no rebuild";
    }
    EXPECT_EQ(AllocationCounter::live(), before);
}

TEST(RealFft, FailedAllocationLeavesNoTablesAndNoLeak)
{
    const long before = AllocationCounter::live();
    {
        RealFft fft;
        fft.init(2048);
        AllocationCounter::failAfter(2); // the third table of the rebuild fails
        EXPECT_THROW(fft.init(4096), std::bad_alloc);
        AllocationCounter::failAfter(-1);
        EXPECT_EQ(fft.size, 0);
        EXPECT_EQ(fft.bitRev, nullptr);
        EXPECT_EQ(fft.cosTable, nullptr);
        EXPECT_EQ(fft.sinTable, nullptr);
        EXPECT_EQ(AllocationCounter::live(), before);

        // The next call builds the tables again.
        std::vector<float> x(2048, 1.0f);
        fft.forward(2048, x.data());
        EXPECT_EQ(fft.size, 2048);
        EXPECT_FLOAT_EQ(x[0], 2048.0f);
    }
    EXPECT_EQ(AllocationCounter::live(), before);
}

TEST(RealFft, LengthsThatAreNotPowersOfTwoLeaveDataAlone)
{
    for (int n : {0, 1, 3, 1000, 2049}) {
        RealFft fft;
        fft.init(2048);
        std::vector<float> x = randomSignal(std::max(n, 1), 3u);
        const std::vector<float> original = x;
        fft.window(n, x.data());
        fft.forward(n, x.data());
        fft.inverse(n, x.data());
        EXPECT_EQ(x, original) << "n " << n;
        EXPECT_EQ(fft.size, 0) << "n " << n;
        EXPECT_EQ(fft.bitRev, nullptr) << "n " << n;
    }
}

} // namespace
