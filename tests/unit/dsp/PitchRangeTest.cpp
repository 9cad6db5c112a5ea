// The voice range of the user guide, about 80 Hz to 600 Hz, is found at every sample rate a
// host may run at, from 8 kHz to 768 kHz: a table of rates by pitches, each a pure sine and a
// voice-like harmonic tone. Below 16 kHz the lags are so few samples long that notes above
// about 330 Hz can lock onto twice their period (a lag nearer a whole number of samples), as
// the guide says; there the table stops at 330 Hz. A pure sine below about 120 Hz has its lag
// peak damped by the window at every rate (a voice has harmonics), so sines start at 130 Hz.
#include "PitchDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace {

const double kTwoPi = 2.0 * 3.14159265358979323846;

// f0 with `harmonics` partials falling off as 1/k, at a moderate singing level.
class Tone {
public:
    Tone(double frequency, int harmonics, int rate) : step_(frequency / rate), harmonics_(harmonics) {}
    float next()
    {
        double v = 0.0;
        for (int k = 1; k <= harmonics_; ++k) {
            v += std::sin(kTwoPi * k * phase_) / k;
        }
        phase_ += step_;
        phase_ -= std::floor(phase_);
        return static_cast<float>(0.3 * v);
    }

private:
    double step_;
    int harmonics_;
    double phase_ = 0.0;
};

// The share of the analyses in a quarter second, after a quarter second to settle, that
// publish the tone's period (within 3 %, or one sample of the ring where that is coarser).
double shareFound(int rate, double frequency, int harmonics)
{
    const auto d = std::make_unique<PitchDetector>();
    d->configure(rate);
    Tone tone(frequency, harmonics, rate);
    const int settle = rate / 4;
    for (int i = 0; i < settle; ++i) {
        d->process(tone.next());
    }
    const double period = rate / frequency;
    const double tolerance = std::max(0.03 * period, 1.0 * d->decimation);
    int analyses = 0, found = 0;
    for (int i = 0; i < rate / 4; ++i) {
        d->process(tone.next());
        if (d->hopCounter == 0) {
            ++analyses;
            found += std::fabs(d->stablePeriod - period) <= tolerance ? 1 : 0;
        }
    }
    return analyses == 0 ? 0.0 : static_cast<double>(found) / analyses;
}

class VoiceRange : public ::testing::TestWithParam<int> {};

TEST_P(VoiceRange, EveryPitchOfTheGuideIsFound)
{
    const int rate = GetParam();
    std::ostringstream misses;
    const double top = rate < 16000 ? 330.0 : 580.0;
    for (double f0 : {82.0, 100.0, 130.0, 165.0, 220.0, 294.0, 330.0, 370.0, 440.0, 520.0, 580.0}) {
        for (int harmonics : {1, 6}) {
            if (f0 > top || (harmonics == 1 && f0 < 120.0)) {
                continue;
            }
            const double share = shareFound(rate, f0, harmonics);
            if (share < 0.9) {
                misses << " " << f0 << " Hz (" << (harmonics == 1 ? "sine" : "harmonic") << "): " << share;
            }
        }
    }
    EXPECT_EQ(misses.str(), "") << "at " << rate << " Hz, share of analyses that found the pitch";
}

INSTANTIATE_TEST_SUITE_P(Rates, VoiceRange,
                         ::testing::Values(8000, 11025, 16000, 22050, 32000, 44100, 48000, 64000, 88200, 96000, 128000,
                                           176400, 192000, 256000, 288000, 300000, 320000, 327680, 352800, 384000,
                                           500000, 705600, 768000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
