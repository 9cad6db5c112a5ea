#include "PitchDetector.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

const double kTwoPi = 2.0 * 3.14159265358979323846;

// A sine that keeps its phase across calls.
class Sine {
public:
    Sine(double frequency, double amplitude, int rate) : step_(frequency / rate), amplitude_(amplitude) {}
    float next()
    {
        const float v = static_cast<float>(amplitude_ * std::sin(kTwoPi * phase_));
        phase_ += step_;
        phase_ -= std::floor(phase_);
        return v;
    }

private:
    double step_;
    double amplitude_;
    double phase_ = 0.0;
};

// The detector lives on the heap so that AddressSanitizer sees any read beyond its arrays.
std::unique_ptr<PitchDetector> makeDetector(int rate)
{
    auto detector = std::make_unique<PitchDetector>();
    detector->configure(rate);
    return detector;
}

struct Analysis {
    int period;
    float stablePeriod;
};

// Feeds samples until `count` analyses have run (an analysis leaves hopCounter at 0).
template <class Source>
std::vector<Analysis> runAnalyses(PitchDetector& d, Source& source, int count)
{
    std::vector<Analysis> out;
    while (static_cast<int>(out.size()) < count) {
        d.process(source.next());
        if (d.hopCounter == 0) {
            out.push_back({d.period, d.stablePeriod});
        }
    }
    return out;
}

template <class Source>
void feed(PitchDetector& d, Source& source, int samples)
{
    for (int i = 0; i < samples; ++i) {
        d.process(source.next());
    }
}

// Writes a whole window straight into the ring and runs exactly one analysis on it.
void analyseWindow(PitchDetector& d, double periodSamples, double amplitude)
{
    for (int i = 0; i < d.ringSize; ++i) {
        d.ring[i] = static_cast<float>(amplitude * std::sin(kTwoPi * i / periodSamples));
    }
    d.ringPos = 0;
    d.hopCounter = d.hop - 1;
    d.process(0.0f); // completes the hop; a fresh filter turns it into 0, like ring[0] was
    ASSERT_EQ(d.hopCounter, 0);
}

bool stateIsFinite(const PitchDetector& d)
{
    for (int i = 0; i < 4096; ++i) {
        if (!std::isfinite(d.ring[i])) {
            return false;
        }
    }
    return std::isfinite(d.x1) && std::isfinite(d.x2) && std::isfinite(d.y1) && std::isfinite(d.y2)
           && std::isfinite(d.stablePeriod);
}

TEST(PitchDetector, StartsAt44100WithTheMiddleGate)
{
    const auto d = std::make_unique<PitchDetector>();
    EXPECT_EQ(d->sampleRate, 44100);
    EXPECT_EQ(d->ringSize, 2048);
    EXPECT_EQ(d->hop, 220);
    EXPECT_EQ(d->fft.size, 2048);
    EXPECT_EQ(d->fft.pi, 3.1415927f);
    EXPECT_FLOAT_EQ(d->threshold, 1e-5f);
    EXPECT_EQ(d->historyPos, 0);
    EXPECT_EQ(d->period, 0);
    EXPECT_EQ(d->stablePeriod, 0.0f);
    EXPECT_EQ(d->ringPos, 0);
    EXPECT_EQ(d->hopCounter, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d->history[i], 0);
    }
}

struct RateRow {
    int rate;
    int ringSize;
    int hop;
    int minPeriod;
    int maxPeriod;
    double w0;
    int decimation = 1;
};

void PrintTo(const RateRow& row, std::ostream* os)
{
    *os << row.rate << " Hz";
}

class ConfigureTable : public ::testing::TestWithParam<RateRow> {};

TEST_P(ConfigureTable, DerivesWindowHopLagRangeAndFilter)
{
    const RateRow row = GetParam();
    const auto d = makeDetector(row.rate);
    EXPECT_EQ(d->sampleRate, row.rate);
    EXPECT_EQ(d->ringSize, row.ringSize);
    EXPECT_EQ(d->hop, row.hop);
    EXPECT_EQ(d->minPeriod, row.minPeriod);
    EXPECT_EQ(d->maxPeriod, row.maxPeriod);
    EXPECT_EQ(d->decimation, row.decimation);

    // The coefficients of an RBJ low-pass with Q = 1: a2 = (1 - alpha) / (1 + alpha) gives
    // alpha = sin(w0) / 2 back.
    const double alpha = (1.0 - d->a2) / (1.0 + d->a2);
    EXPECT_NEAR(std::asin(2.0 * alpha), row.w0, row.w0 * 2e-5);
    const double cw = std::cos(row.w0);
    EXPECT_NEAR(d->a1, -2.0 * cw / (1.0 + alpha), 1e-6);
    EXPECT_NEAR(d->b1, (1.0 - cw) / (1.0 + alpha), 1e-7);
    EXPECT_EQ(d->b0, d->b2);
    EXPECT_EQ(d->b1, 2.0f * d->b0);
    // Unity gain at DC.
    EXPECT_NEAR((d->b0 + d->b1 + d->b2) / (1.0 + d->a1 + d->a2), 1.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ConfigureTable,
    ::testing::Values(RateRow{22050, 2048, 110, 36, 275, 0.11398069}, RateRow{32000, 2048, 160, 53, 400, 0.078539819},
                      RateRow{44100, 2048, 220, 73, 551, 0.056990344}, RateRow{48000, 2048, 240, 80, 600, 0.052359879},
                      RateRow{50000, 2048, 250, 83, 625, 0.050265484},
                      RateRow{88200, 4096, 441, 147, 1102, 0.028495172},
                      RateRow{96000, 4096, 480, 160, 1200, 0.02617994},
                      RateRow{192000, 4096, 960, 160, 1200, 0.01308997, 2},
                      RateRow{384000, 4096, 1920, 160, 1200, 0.0065449847, 4}),
    [](const ::testing::TestParamInfo<RateRow>& info) { return "Rate" + std::to_string(info.param.rate); });

TEST(PitchDetector, SilenceGivesNoPeriodEvenWithTheGateOpen)
{
    for (float gate : {1e-5f, -1.0f}) { // -1: every window passes, bin 0 gets the floor
        const auto d = makeDetector(44100);
        d->threshold = gate;
        struct Zero {
            float next() { return 0.0f; }
        } zero;
        for (const Analysis& a : runAnalyses(*d, zero, 30)) {
            ASSERT_EQ(a.period, 0) << "gate " << gate;
            ASSERT_EQ(a.stablePeriod, 0.0f) << "gate " << gate;
        }
        EXPECT_TRUE(stateIsFinite(*d));
    }
}

TEST(PitchDetector, Sine200HzStaysNearItsPeriodOnceTheRingIsFull)
{
    const auto d = makeDetector(44100);
    Sine sine(200.0, 0.5, 44100);
    feed(*d, sine, 2048 + 3 * 220); // full ring, then three analyses to settle the history
    for (const Analysis& a : runAnalyses(*d, sine, 200)) {
        ASSERT_NEAR(a.stablePeriod, 220.5f, 2.0f);
    }
}

struct ToneRow {
    double frequency;
    double expected; // 0 = no pitch
};

void PrintTo(const ToneRow& row, std::ostream* os)
{
    *os << row.frequency << " Hz";
}

class ToneAt44100 : public ::testing::TestWithParam<ToneRow> {};

// 610 Hz peaks at minPeriod itself (its period lies just below the range); 800 Hz is found at
// twice its period; 60 Hz lies beyond the range and peaks at its far end.
TEST_P(ToneAt44100, GivesTheExpectedLag)
{
    const ToneRow row = GetParam();
    const auto d = makeDetector(44100);
    Sine sine(row.frequency, 0.5, 44100);
    feed(*d, sine, 2048 + 3 * 220);
    for (const Analysis& a : runAnalyses(*d, sine, 40)) {
        if (row.expected == 0.0) {
            ASSERT_EQ(a.period, 0);
            ASSERT_EQ(a.stablePeriod, 0.0f);
        } else {
            ASSERT_NEAR(a.stablePeriod, row.expected, 2.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tones, ToneAt44100,
                         ::testing::Values(ToneRow{610.0, 0.0}, ToneRow{60.0, 0.0}, ToneRow{800.0, 110.25}),
                         [](const ::testing::TestParamInfo<ToneRow>& info) {
                             return std::to_string(static_cast<int>(info.param.frequency)) + "Hz";
                         });

// A click every `period` samples: after the low-pass its lag function peaks sharply at the period
// and its multiples and stays low between them.
class Clicks {
public:
    explicit Clicks(int period) : period_(period) {}
    float next() { return (count_++ % period_ == 0) ? 0.5f : 0.0f; }

private:
    int period_;
    long count_ = 0;
};

struct ClickRow {
    int every;    // samples between two clicks
    int expected; // 0 = no pitch
};

void PrintTo(const ClickRow& row, std::ostream* os)
{
    *os << "a click every " << row.every << " samples";
}

class ClicksAt44100 : public ::testing::TestWithParam<ClickRow> {};

// The lag search runs from minPeriod (73) to maxPeriod - 1 (550) and takes a maximum at either
// end for no peak. Clicks every 560 samples rise towards their peak all through the upper end of
// the range, so their maximum lies at 550; every 549 samples the peak is just inside.
TEST_P(ClicksAt44100, GiveTheirPeriodOnlyInsideTheLagRange)
{
    const ClickRow row = GetParam();
    const auto d = makeDetector(44100);
    Clicks clicks(row.every);
    feed(*d, clicks, 2048 + 3 * 220);
    for (const Analysis& a : runAnalyses(*d, clicks, 40)) {
        if (row.expected == 0) {
            ASSERT_EQ(a.period, 0);
            ASSERT_EQ(a.stablePeriod, 0.0f);
        } else {
            ASSERT_NEAR(a.stablePeriod, row.expected, 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, ClicksAt44100,
                         ::testing::Values(ClickRow{75, 75}, ClickRow{300, 300}, ClickRow{549, 549}, ClickRow{551, 0},
                                           ClickRow{560, 0}),
                         [](const ::testing::TestParamInfo<ClickRow>& info) {
                             return "every" + std::to_string(info.param.every);
                         });

// The gate measures the low-passed window: a full-scale whistle far above the voice hardly
// passes the 400 Hz low-pass and leaves even the most sensitive gate shut.
TEST(PitchDetector, AWhistleFarAboveTheVoiceDoesNotOpenTheGate)
{
    const auto d = makeDetector(44100);
    d->threshold = 1e-8f; // Sens 1: an RMS of 0.0001 opens it
    Sine whistle(20000.0, 0.99, 44100);
    feed(*d, whistle, 2048);
    for (const Analysis& a : runAnalyses(*d, whistle, 20)) {
        ASSERT_EQ(a.period, 0);
        ASSERT_EQ(a.stablePeriod, 0.0f);
    }
}

struct StabilityRow {
    int rate;
    int period;         // an exact period of the tone, in samples
    int silentAnalyses; // analyses that publish 0 before the period appears
};

void PrintTo(const StabilityRow& row, std::ostream* os)
{
    *os << "period " << row.period << " at " << row.rate << " Hz";
}

class StabilityFromZeroHistory : public ::testing::TestWithParam<StabilityRow> {};

// From the zero history, D is 2p^2, then p^2, then 0: p is published at once up to 38, after
// one analysis from 39 to 54, after two from 55 on.
TEST_P(StabilityFromZeroHistory, PublishesAfterTheExpectedNumberOfAnalyses)
{
    const StabilityRow row = GetParam();
    const auto d = makeDetector(row.rate);
    Sine sine(static_cast<double>(row.rate) / row.period, 0.5, row.rate);
    feed(*d, sine, d->ringSize + 3 * d->hop);
    for (int& slot : d->history) {
        slot = 0;
    }
    d->historyPos = 0;
    const std::vector<Analysis> run = runAnalyses(*d, sine, 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(run[i].period, row.period) << "analysis " << i;
        EXPECT_EQ(run[i].stablePeriod, i < row.silentAnalyses ? 0.0f : static_cast<float>(row.period))
            << "analysis " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, StabilityFromZeroHistory,
                         ::testing::Values(StabilityRow{22050, 37, 0}, StabilityRow{22050, 38, 0},
                                           StabilityRow{22050, 39, 1}, StabilityRow{22050, 54, 1},
                                           StabilityRow{22050, 55, 2}, StabilityRow{44100, 100, 2}),
                         [](const ::testing::TestParamInfo<StabilityRow>& info) {
                             return "p" + std::to_string(info.param.period);
                         });

class JumpAfterSteadyPeriod : public ::testing::TestWithParam<int> {};

// After a steady p in all four slots, p + 35 differs from two of slots 0..2 when it lands in
// one of them (D = 2 * 35^2 = 2450) but from all three when it lands in slot 3 (D = 3675).
// The same window analysed twice gives the same period P; the history is set to P - 35.
TEST_P(JumpAfterSteadyPeriod, IsPublishedUnlessWrittenToSlotThree)
{
    const int slot = GetParam();
    const auto d = makeDetector(44100);
    analyseWindow(*d, 185.0, 0.5);
    const int jumped = d->period;
    ASSERT_NEAR(jumped, 185, 2);
    for (int& h : d->history) {
        h = jumped - 35;
    }
    d->historyPos = slot;
    analyseWindow(*d, 185.0, 0.5);
    ASSERT_EQ(d->period, jumped);
    EXPECT_EQ(d->history[slot], jumped);
    EXPECT_EQ(d->historyPos, (slot + 1) % 4);
    EXPECT_EQ(d->stablePeriod, slot < 3 ? static_cast<float>(jumped) : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Slots, JumpAfterSteadyPeriod, ::testing::Values(0, 1, 2, 3));

struct SpreadRow {
    int d0, d1, d2; // how far slots 0, 1 and 2 lie above the new period
    bool published;
};

void PrintTo(const SpreadRow& row, std::ostream* os)
{
    *os << "slots " << row.d0 << ", " << row.d1 << ", " << row.d2 << " above";
}

class HistorySpread : public ::testing::TestWithParam<SpreadRow> {};

// A period is published when the squared distances of slots 0..2 from it add up to less than 3000.
TEST_P(HistorySpread, PublishesBelowASpreadOf3000)
{
    const SpreadRow row = GetParam();
    const auto d = makeDetector(44100);
    Sine sine(441.0, 0.5, 44100); // exactly 100 samples a period
    feed(*d, sine, 2048);
    runAnalyses(*d, sine, 4);
    ASSERT_EQ(d->period, 100);
    d->history[0] = 100 + row.d0;
    d->history[1] = 100 + row.d1;
    d->history[2] = 100 + row.d2;
    d->historyPos = 3;
    const Analysis next = runAnalyses(*d, sine, 1).front();
    ASSERT_EQ(next.period, 100);
    EXPECT_EQ(next.stablePeriod, row.published ? 100.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Spreads, HistorySpread,
                         ::testing::Values(SpreadRow{50, 20, 10, false}, SpreadRow{-50, 20, -10, false},
                                           SpreadRow{50, 20, 9, true}, SpreadRow{31, 31, 31, true},
                                           SpreadRow{32, 32, 31, false}),
                         [](const ::testing::TestParamInfo<SpreadRow>& info) {
                             return "D"
                                    + std::to_string(info.param.d0 * info.param.d0 + info.param.d1 * info.param.d1
                                                     + info.param.d2 * info.param.d2)
                                    + (info.param.d0 < 0 ? "below" : "");
                         });

struct GateRow {
    const char* sens; // the Sens value that gives this threshold
    float threshold;
    double rmsNeeded;
};

void PrintTo(const GateRow& row, std::ostream* os)
{
    *os << "threshold " << row.threshold;
}

class Gate : public ::testing::TestWithParam<GateRow> {};

// A window is analysed only when its mean square exceeds the threshold. The test tone has a
// period of 256 samples, so the 2048 window holds whole cycles and its RMS is amplitude/sqrt 2.
TEST_P(Gate, OpensJustAboveTheRmsThatTheThresholdImplies)
{
    const GateRow row = GetParam();
    for (double factor : {1.02, 0.98}) {
        const auto d = makeDetector(44100);
        d->threshold = row.threshold;
        analyseWindow(*d, 256.0, row.rmsNeeded * factor * std::sqrt(2.0));
        if (factor > 1.0) {
            EXPECT_NEAR(d->period, 256, 4) << "rms " << row.rmsNeeded * factor;
        } else {
            EXPECT_EQ(d->period, 0) << "rms " << row.rmsNeeded * factor;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, Gate,
                         ::testing::Values(GateRow{"Sens0", 0.01f, 0.1}, GateRow{"Sens05", 1e-5f, 0.0031623},
                                           GateRow{"Sens1", 1e-8f, 0.0001}),
                         [](const ::testing::TestParamInfo<GateRow>& info) { return std::string(info.param.sens); });

TEST(PitchDetector, WindowGrowsAbove50000AndTheNextAnalysisRebuildsTheTables)
{
    const auto d = makeDetector(44100);
    d->configure(50000);
    EXPECT_EQ(d->ringSize, 2048);
    Sine sine(200.0, 0.5, 50000);
    feed(*d, sine, 2048 + 10 * d->hop);
    EXPECT_EQ(d->fft.size, 2048);
    EXPECT_NEAR(d->stablePeriod, 250.0f, 2.0f);

    d->configure(50001);
    EXPECT_EQ(d->ringSize, 4096);
    EXPECT_EQ(d->fft.size, 2048) << "configure leaves the tables to the next analysis";
    Sine faster(200.0, 0.5, 50001);
    feed(*d, faster, d->hop);
    EXPECT_EQ(d->hopCounter, 0);
    EXPECT_EQ(d->fft.size, 4096);
    feed(*d, faster, 4096 + 10 * d->hop);
    EXPECT_NEAR(d->stablePeriod, 250.0f, 2.0f);
}

TEST(PitchDetector, ConfigureRestartsOnlyRingPositionAndHopCount)
{
    const auto d = makeDetector(44100);
    Sine sine(200.0, 0.5, 44100);
    feed(*d, sine, 5000);
    const std::vector<float> ringBefore(d->ring, d->ring + 4096);
    const float y1 = d->y1, x1 = d->x1, stable = d->stablePeriod;
    const int historyPos = d->historyPos, period = d->period, history0 = d->history[0];
    d->threshold = 1e6f; // the gate stays shut, so the frame keeps the windowed copy
    ASSERT_NE(d->ringPos, 0);

    d->configure(48000);
    EXPECT_EQ(d->ringPos, 0);
    EXPECT_EQ(d->hopCounter, 0);
    EXPECT_EQ(std::vector<float>(d->ring, d->ring + 4096), ringBefore);
    EXPECT_EQ(d->y1, y1);
    EXPECT_EQ(d->x1, x1);
    EXPECT_EQ(d->stablePeriod, stable);
    EXPECT_EQ(d->historyPos, historyPos);
    EXPECT_EQ(d->period, period);
    EXPECT_EQ(d->history[0], history0);
    EXPECT_EQ(d->threshold, 1e6f);

    // The first analysis comes hop samples later and reads the ring oldest first from ringPos.
    Sine tone(300.0, 0.5, 48000);
    feed(*d, tone, d->hop - 1);
    EXPECT_EQ(d->historyPos, historyPos) << "no analysis yet";
    d->process(tone.next());
    EXPECT_EQ(d->hopCounter, 0);
    EXPECT_EQ(d->historyPos, (historyPos + 1) % 4);
    EXPECT_EQ(d->period, 0);
    ASSERT_EQ(d->ringPos, d->hop);
    std::vector<float> window(2048);
    for (int i = 0; i < 2048; ++i) {
        window[static_cast<size_t>(i)] = d->ring[(d->ringPos + i) % 2048];
    }
    RealFft fft;
    fft.window(2048, window.data());
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(d->frame[i], window[static_cast<size_t>(i)]) << "i " << i;
    }
    // The part of the ring not yet overwritten still holds the samples from before.
    for (int i = d->hop; i < 2048; ++i) {
        ASSERT_EQ(d->ring[i], ringBefore[i]) << "i " << i;
    }
}

TEST(PitchDetector, RecoversFromNanAndInfinity)
{
    const auto d = makeDetector(44100);
    Sine sine(200.0, 0.5, 44100);
    feed(*d, sine, 8000);
    ASSERT_NEAR(d->stablePeriod, 220.5f, 2.0f);

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 300; ++i) {
        d->process(bad[i % 3]);
        ASSERT_TRUE(stateIsFinite(*d)) << "bad sample " << i;
    }
    feed(*d, sine, 2048 + 3 * 220);
    EXPECT_TRUE(stateIsFinite(*d));
    for (const Analysis& a : runAnalyses(*d, sine, 20)) {
        ASSERT_NEAR(a.stablePeriod, 220.5f, 2.0f);
    }
}

// Rates far outside the usual ones: every index stays inside the arrays (the detector is on
// the heap, so AddressSanitizer reports a read past `frame`, which is the last array), hop is
// at least one sample and the state stays finite.
TEST(PitchDetector, AbsurdRatesStayInsideTheArrays)
{
    const int rates[] = {384000, 2000000, 100, 1, 0, -44100};
    for (int rate : rates) {
        const auto d = makeDetector(rate);
        EXPECT_GE(d->hop, 1) << rate;
        EXPECT_LE(d->maxPeriod, d->ringSize) << rate;
        EXPECT_GE(d->minPeriod, 0) << rate;
        EXPECT_LE(d->minPeriod, d->maxPeriod) << rate;
        if (rate == 384000) {
            // 80 Hz would be lag 4800: the ring takes every fourth sample, so it is lag 1200.
            EXPECT_EQ(d->ringSize, 4096);
            EXPECT_EQ(d->decimation, 4);
            EXPECT_EQ(d->maxPeriod, 1200);
            EXPECT_EQ(d->minPeriod, 160);
            EXPECT_EQ(d->hop, 1920);
        }
        if (rate == 100) {
            EXPECT_EQ(d->hop, 1);
            EXPECT_EQ(d->maxPeriod, 1);
            EXPECT_EQ(d->minPeriod, 0);
        }
        d->threshold = 1e-12f;
        Sine sine(200.0, 0.5, 44100);
        const std::vector<Analysis> run = runAnalyses(*d, sine, 300);
        for (const Analysis& a : run) {
            ASSERT_GE(a.period, 0) << rate;
            ASSERT_LT(a.period, d->ringSize) << rate;
        }
        EXPECT_TRUE(stateIsFinite(*d)) << rate;
    }
}

// Far above the usual rates the ring takes every fourth sample and still finds a voice.
TEST(PitchDetector, StillFindsAVoiceAt384000)
{
    const auto d = makeDetector(384000);
    // A 4096 window holds few periods at this rate, so the windowed lag peak sits a little short.
    Sine sine(400.0, 0.5, 384000);
    feed(*d, sine, 384000);
    EXPECT_NEAR(d->stablePeriod, 960.0f, 48.0f);
}

TEST(PitchDetector, AnalysisAllocatesNothingExceptTheTableRebuild)
{
    const auto d = makeDetector(44100);
    Sine sine(200.0, 0.5, 44100);
    const long before = AllocationCounter::allocations();
    feed(*d, sine, 44100);
    EXPECT_EQ(AllocationCounter::allocations(), before);
    EXPECT_NEAR(d->stablePeriod, 220.5f, 2.0f) << "the analyses did run the transforms";

    const long beforeSwitch = AllocationCounter::allocations();
    d->configure(96000);
    Sine faster(200.0, 0.5, 96000);
    feed(*d, faster, 96000);
    EXPECT_EQ(AllocationCounter::allocations(), beforeSwitch + 3) << "bitRev, cosTable, sinTable once";
    EXPECT_NEAR(d->stablePeriod, 480.0f, 10.0f);
}

} // namespace
