// The analysis steps of the detector in their fast forms, run side by side with their plain
// forms: the gate (on a copy and straight from the ring), the window, the magnitudes and the lag search must take the same decisions (and give
// the same floats where the fast form claims to), on every window a run of tones produces at
// every rate of the configure table, and at the rounding edges built on purpose.
#include "PitchDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const double kTwoPi = 2.0 * 3.14159265358979323846;

bool plainGate(const std::vector<float>& x, float threshold)
{
    const int n = static_cast<int>(x.size());
    return PitchDetector::sumOfSquares(x.data(), n) / static_cast<float>(n) > threshold;
}

// Thresholds at and around the plain mean of x: exactly on it, one float either side, and a
// few relative steps inside the fast sum's rounding band, where the fast form must fall back.
std::vector<float> edgeThresholds(const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    const float mean = PitchDetector::sumOfSquares(x.data(), n) / static_cast<float>(n);
    std::vector<float> out = {mean, std::nextafter(mean, 0.0f), std::nextafter(mean, 1.0f)};
    for (double r : {1e-6, 1e-5, 1e-4, 3e-4, 1e-3}) {
        out.push_back(static_cast<float>(mean * (1.0 + r)));
        out.push_back(static_cast<float>(mean * (1.0 - r)));
    }
    return out;
}

// Checks every step on the window the detector has just analysed, rebuilt from its ring.
void checkWindow(const PitchDetector& d, std::string& failure)
{
    const int n = d.ringSize;
    std::vector<float> window(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        window[static_cast<size_t>(i)] = d.ring[(d.ringPos + i) % n];
    }
    // The gate and the window straight from the ring, with its oldest sample anywhere.
    RealFft fft;
    std::vector<float> windowed = window;
    fft.window(n, windowed.data());
    for (int oldest : {d.ringPos, 0, 1, 7, n / 2 + 3, n - 1}) {
        std::vector<float> ring(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            ring[static_cast<size_t>((oldest + i) % n)] = window[static_cast<size_t>(i)];
        }
        for (float gate : edgeThresholds(window)) {
            std::vector<float> out(static_cast<size_t>(n), -1.0f);
            if (PitchDetector::gateAndWindow(ring.data(), n, oldest, fft.cosTable, gate, out.data())
                != plainGate(window, gate)) {
                failure = "gate from the ring at " + std::to_string(gate) + ", oldest " + std::to_string(oldest);
                return;
            }
            if (std::memcmp(out.data(), windowed.data(), sizeof(float) * static_cast<size_t>(n)) != 0) {
                failure = "window from the ring, oldest " + std::to_string(oldest);
                return;
            }
        }
    }

    std::vector<float> fast = windowed;
    fft.forward(n, fast.data());
    std::vector<float> plain = fast;
    PitchDetector::magnitudes(fast.data(), n);
    PitchDetector::magnitudesPlain(plain.data(), n);
    if (std::memcmp(fast.data(), plain.data(), sizeof(float) * static_cast<size_t>(n)) != 0) {
        failure = "magnitudes";
        return;
    }
    if (std::any_of(plain.begin() + n / 2, plain.end(), [](float v) { return v != 0.0f; })) {
        failure = "magnitudes leave the upper half";
        return;
    }
    fft.inverse(n, fast.data());
    for (int begin : {d.minPeriod, 0, 1, 3}) {
        for (int end : {d.maxPeriod, d.maxPeriod - 1, begin + 5, n / 2 + 1}) {
            if (end >= begin
                && PitchDetector::strongestLag(fast.data(), begin, end)
                       != PitchDetector::strongestLagPlain(fast.data(), begin, end)) {
                failure = "lag search " + std::to_string(begin) + ".." + std::to_string(end);
                return;
            }
        }
    }
}

class FastFormsAtRate : public ::testing::TestWithParam<int> {};

// Tones gliding through the voice range and a level sweep that crosses the gate, plus noise.
TEST_P(FastFormsAtRate, DecideAsThePlainFormsOnEveryWindow)
{
    const int rate = GetParam();
    const auto d = std::make_unique<PitchDetector>();
    d->configure(rate);
    std::mt19937 gen(static_cast<unsigned>(rate));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    double phase = 0.0;
    const int total = rate * 3 / 4;
    int windows = 0;
    for (int i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / total;
        const double f0 = 90.0 * std::pow(6.0, t);    // 90 Hz to 540 Hz
        const double level = 0.5 * std::pow(1e-4, t); // crosses the 1e-5 gate on the way down
        phase += f0 / rate;
        double v = 0.0;
        for (int k = 1; k <= 4; ++k) {
            v += std::sin(kTwoPi * k * phase) / k;
        }
        const float sample = static_cast<float>(level * v) + (i % 5000 < 700 ? 0.01f * noise(gen) : 0.0f);
        d->process(sample);
        if (d->hopCounter == 0) {
            std::string failure;
            checkWindow(*d, failure);
            ASSERT_EQ(failure, "") << "window " << windows << " at " << rate << " Hz";
            ++windows;
        }
    }
    EXPECT_GT(windows, 100);
}

INSTANTIATE_TEST_SUITE_P(Rates, FastFormsAtRate,
                         ::testing::Values(8000, 22050, 32000, 44100, 48000, 50000, 88200, 96000, 192000, 384000,
                                           768000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST(FastForms, GateOnWindowsOfEveryScale)
{
    // Random windows from the smallest normal floats to beyond 1e18 (sums near the float
    // range), each against thresholds on its rounding edge and against the absurd ones.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n : {2048, 4096}) {
        for (double scale : {1e-30, 1e-19, 1e-6, 1e-3, 0.1, 1.0, 1e6, 1e17, 1e18, 1e19}) {
            std::vector<float> x(static_cast<size_t>(n));
            for (float& v : x) {
                v = static_cast<float>(dist(gen) * scale);
            }
            std::vector<float> gates = edgeThresholds(x);
            for (float g : {0.0f, -1.0f, 1e-12f, 1e-8f, 0.01f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()}) {
                gates.push_back(g);
            }
            RealFft fft;
            fft.init(n);
            std::vector<float> frame(static_cast<size_t>(n));
            for (float gate : gates) {
                ASSERT_EQ(PitchDetector::gateAndWindow(x.data(), n, 0, fft.cosTable, gate, frame.data()),
                          plainGate(x, gate))
                    << "n " << n << " scale " << scale << " gate " << gate;
            }
        }
    }
}

TEST(FastForms, LagSearchTakesTheFirstOfEqualMaximaAndSkipsNanAndTheFloor)
{
    std::vector<float> lags(64, 0.5f);
    lags[10] = 2.0f;
    lags[30] = 2.0f;
    lags[12] = std::numeric_limits<float>::quiet_NaN();
    for (int begin : {0, 11, 13, 31}) {
        EXPECT_EQ(PitchDetector::strongestLag(lags.data(), begin, 64),
                  PitchDetector::strongestLagPlain(lags.data(), begin, 64))
            << begin;
    }
    EXPECT_EQ(PitchDetector::strongestLag(lags.data(), 0, 64), 10);
    EXPECT_EQ(PitchDetector::strongestLag(lags.data(), 11, 64), 30);

    // Zeros of both signs are equal: the first wins whichever sign it has.
    std::vector<float> zeros(9, -1.0f);
    zeros[3] = -0.0f;
    zeros[6] = 0.0f;
    EXPECT_EQ(PitchDetector::strongestLag(zeros.data(), 0, 9), 3);
    EXPECT_EQ(PitchDetector::strongestLagPlain(zeros.data(), 0, 9), 3);

    // Nothing above -1e10, only NaN, or an empty range: lag 0, as the plain search leaves it.
    std::vector<float> low(16, -2e10f);
    low[5] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PitchDetector::strongestLag(low.data(), 2, 16), 0);
    EXPECT_EQ(PitchDetector::strongestLagPlain(low.data(), 2, 16), 0);
    EXPECT_EQ(PitchDetector::strongestLag(low.data(), 7, 7), 0);
}

TEST(FastForms, MagnitudesAreTheSameFloatsForExtremeBins)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n : {2048, 4096}) {
        for (double scale : {1e-40, 1e-20, 1.0, 1e19, 3e38}) {
            std::vector<float> fast(static_cast<size_t>(n));
            for (float& v : fast) {
                v = static_cast<float>(dist(gen) * scale);
            }
            fast[7] = std::numeric_limits<float>::infinity();
            fast[static_cast<size_t>(n - 9)] = std::numeric_limits<float>::quiet_NaN();
            std::vector<float> plain = fast;
            PitchDetector::magnitudes(fast.data(), n);
            PitchDetector::magnitudesPlain(plain.data(), n);
            ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof(float) * static_cast<size_t>(n)), 0)
                << "n " << n << " scale " << scale;
        }
    }
}

} // namespace
