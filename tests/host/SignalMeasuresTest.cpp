// The measures the host-level tests rely on, on signals whose period and level are known.
#include "SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Repeats exactly every period frames because the phase comes from the whole-number remainder.
// Each ramp starts at -amplitude and stops one step short of +amplitude: period 4 and amplitude 1
// give -1, -0.5, 0, 0.5.
std::vector<float> sawtooth(int period, float amplitude, int frames)
{
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = amplitude * (2.0f * static_cast<float>(i % period) / static_cast<float>(period) - 1.0f);
    return samples;
}

std::vector<float> pulses(int period, int frames)
{
    std::vector<float> samples(frames, 0.0f);
    for (int i = 0; i < frames; i += period)
        samples[i] = 1.0f;
    return samples;
}

} // namespace

TEST(SignalMeasures, PeriodOfSignalsWithAKnownPeriod)
{
    // Lags are whole frames, so 441 Hz at 44100 frames per second must give exactly 100, while 200
    // Hz repeats after 220.5 and may be reported as 220 or 221.
    struct Case {
        const char* what;
        std::vector<float> x;
        double period, tolerance;
    } cases[] = {
        {"sine of 100 frames, not one of its multiples", signals::sine(441.0, 0.5f, 8000), 100.0, 0.0},
        {"sine of 220.5 frames", signals::sine(200.0, 0.3f, 8000), 220.5, 0.5},
        {"hum at 150 Hz", signals::hum(150.0, 0.3f, 8000), 294.0, 0.0},
        {"sawtooth of 150 frames", sawtooth(150, 0.8f, 8000), 150.0, 0.0},
        {"pulses every 257 frames", pulses(257, 8000), 257.0, 0.0},
        {"pulses every 80 frames, near the lower end", pulses(80, 8000), 80.0, 0.0},
        {"sawtooth of 540 frames, near the upper end", sawtooth(540, 0.5f, 8000), 540.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(signals::periodOf(c.x, 0, 8000), c.period, c.tolerance) << c.what;
}

TEST(SignalMeasures, PeriodLooksOnlyAtTheGivenRange)
{
    // The two periods meet at frame 6000. Both samples of a compared pair must lie inside the
    // range, so neither half may disturb the result of the other.
    std::vector<float> x = sawtooth(120, 0.5f, 6000);
    const std::vector<float> later = sawtooth(310, 0.5f, 6000);
    x.insert(x.end(), later.begin(), later.end());
    EXPECT_EQ(signals::periodOf(x, 0, 6000), 120.0);
    EXPECT_EQ(signals::periodOf(x, 6000, 12000), 310.0);
    // A lag range of the caller's: a period below it is found at its first multiple inside.
    EXPECT_EQ(signals::periodOf(x, 0, 6000, 200, 400), 240.0);
}

TEST(SignalMeasures, RmsOfSignalsWithAKnownLevel)
{
    // 4000 frames hold 40 whole periods, so no partial period shifts the level.
    EXPECT_NEAR(signals::rms(signals::sine(441.0, 0.5f, 4000), 0, 4000), 0.5 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(signals::rms(std::vector<float>(300, -0.25f), 0, 300), 0.25, 1e-7);
    // The steps make the mean square 0.3334 instead of 1/3, hence the wider tolerance.
    EXPECT_NEAR(signals::rms(sawtooth(100, 1.0f, 10000), 0, 10000), 1.0 / std::sqrt(3.0), 1e-3);
    std::vector<float> burst(3000, 0.0f);
    for (int i = 1000; i < 2000; ++i)
        burst[i] = 1.0f;
    // The end of a range is exclusive: frame 1999 is the last 1, and the range from 2000 on is
    // silent.
    EXPECT_DOUBLE_EQ(signals::rms(burst, 1000, 2000), 1.0);
    EXPECT_DOUBLE_EQ(signals::rms(burst, 0, 2000), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(signals::rms(burst, 2000, 3000), 0.0);
}
