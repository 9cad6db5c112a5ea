// The built-in phrase is measured the way a listener (or the plug-in) hears it: pitch by
// autocorrelation, levels by RMS, vowels and band limits by spectrum.
#include "SungPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

class SungPhraseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        phrase = new SungPhrase();
        samples = new std::vector<float>(phrase->render());
    }
    static void TearDownTestSuite()
    {
        delete samples;
        delete phrase;
    }

    static long long frameAt(double seconds) { return static_cast<long long>(seconds * phrase->sampleRate()); }

    // The f0 of the window centred at `seconds`: the best normalised autocorrelation lag within
    // 90..400 Hz, refined by a parabola.
    static double pitchAt(double seconds, double window = 0.04)
    {
        const int rate = phrase->sampleRate();
        const long long n = static_cast<long long>(window * rate);
        const long long start = frameAt(seconds) - n / 2;
        const float* x = samples->data() + start;
        const int minLag = rate / 400, maxLag = rate / 90;
        std::vector<double> score(static_cast<std::size_t>(maxLag + 2), 0.0);
        for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
            double cross = 0.0, a = 0.0, b = 0.0;
            for (long long i = 0; i < n; ++i) {
                cross += static_cast<double>(x[i]) * x[i + lag];
                a += static_cast<double>(x[i]) * x[i];
                b += static_cast<double>(x[i + lag]) * x[i + lag];
            }
            score[static_cast<std::size_t>(lag)] = cross / std::sqrt(a * b + 1e-30);
        }
        int best = minLag;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (score[static_cast<std::size_t>(lag)] > score[static_cast<std::size_t>(best)])
                best = lag;
        // A multiple of the period scores about as well as the period: prefer a half or a third
        // of the best lag when it scores nearly as well.
        for (int divisor : {2, 3}) {
            int low = std::max(minLag, static_cast<int>(best * 0.97 / divisor));
            int high = static_cast<int>(best * 1.03 / divisor) + 1;
            int candidate = low;
            for (int lag = low; lag <= high; ++lag)
                if (score[static_cast<std::size_t>(lag)] > score[static_cast<std::size_t>(candidate)])
                    candidate = lag;
            if (high >= minLag
                && score[static_cast<std::size_t>(candidate)] > 0.95 * score[static_cast<std::size_t>(best)]) {
                best = candidate;
                break;
            }
        }
        double l = score[static_cast<std::size_t>(best - 1)], c = score[static_cast<std::size_t>(best)],
               r = score[static_cast<std::size_t>(best + 1)];
        double shift = (l - 2.0 * c + r) != 0.0 ? 0.5 * (l - r) / (l - 2.0 * c + r) : 0.0;
        return rate / (best + shift);
    }

    static double cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

    static double rms(double from, double to)
    {
        double power = 0.0;
        long long a = frameAt(from), b = frameAt(to);
        for (long long i = a; i < b; ++i)
            power +=
                static_cast<double>((*samples)[static_cast<std::size_t>(i)]) * (*samples)[static_cast<std::size_t>(i)];
        return std::sqrt(power / static_cast<double>(b - a));
    }

    // Energy between two frequencies in a Hann-windowed stretch of 4096 samples centred at `seconds`.
    static double bandEnergy(double seconds, double low, double high)
    {
        const int n = 4096;
        const int rate = phrase->sampleRate();
        const long long start = frameAt(seconds) - n / 2;
        double energy = 0.0;
        for (int bin = static_cast<int>(std::ceil(low * n / rate)); bin <= static_cast<int>(high * n / rate); ++bin) {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i) {
                double w = 0.5 - 0.5 * std::cos(2.0 * kPi * i / n);
                double v = w * (*samples)[static_cast<std::size_t>(start + i)];
                re += v * std::cos(2.0 * kPi * bin * i / n);
                im -= v * std::sin(2.0 * kPi * bin * i / n);
            }
            energy += re * re + im * im;
        }
        return energy;
    }

    // The steady middle of a note: past its glide in and its onset, before the glide out.
    static void steadyPart(std::size_t index, double& from, double& to)
    {
        const auto& notes = phrase->notes();
        const SungPhrase::Note& note = notes[index];
        from = note.start + std::max(0.08, 0.5 * note.glide + 0.03);
        to = note.start + note.length - 0.05;
        if (index + 1 < notes.size() && notes[index + 1].glide > 0.0)
            to = note.start + note.length - 0.5 * notes[index + 1].glide - 0.03;
        if (phrase->endsPhrase(index))
            to = note.start + note.length - 0.15; // the release
    }

    static SungPhrase* phrase;
    static std::vector<float>* samples;
};

SungPhrase* SungPhraseTest::phrase = nullptr;
std::vector<float>* SungPhraseTest::samples = nullptr;

TEST_F(SungPhraseTest, IsTheSameEveryTimeAndFitsItsFrame)
{
    EXPECT_EQ(SungPhrase().render(), *samples);
    EXPECT_EQ(static_cast<long long>(samples->size()), phrase->frames());
    EXPECT_GE(phrase->seconds(), 8.0);
    EXPECT_LE(phrase->seconds(), 12.0);
    float peak = 0.0f;
    for (float v : *samples) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_NEAR(peak, 0.5f, 1e-6f);
}

TEST_F(SungPhraseTest, SingsEachNoteAtItsPitchWithinAHummableRange)
{
    double lowest = 1e9, highest = 0.0;
    for (std::size_t i = 0; i < phrase->notes().size(); ++i) {
        const SungPhrase::Note& note = phrase->notes()[i];
        const double planned = SungPhrase::noteFrequency(note.midiNote);
        lowest = std::min(lowest, planned);
        highest = std::max(highest, planned);
        double from, to;
        steadyPart(i, from, to);
        ASSERT_LT(from + 0.04, to) << "note " << i;
        std::vector<double> deviations;
        for (double t = from + 0.02; t <= to - 0.02; t += 0.02) {
            double f = pitchAt(t);
            deviations.push_back(cents(f, planned));
            // Vibrato of about 40 cents, a little drift and jitter: never near a semitone off.
            EXPECT_LT(std::fabs(deviations.back()), 70.0) << "note " << i << " at " << t << " s: " << f << " Hz";
        }
        std::sort(deviations.begin(), deviations.end());
        EXPECT_LT(std::fabs(deviations[deviations.size() / 2]), 30.0) << "note " << i;
    }
    EXPECT_NEAR(lowest, 110.0, 1.0);
    EXPECT_NEAR(highest, 329.6, 1.0);
}

TEST_F(SungPhraseTest, LongNotesHaveVibratoOfFiveToSixHertz)
{
    int longNotes = 0;
    for (std::size_t i = 0; i < phrase->notes().size(); ++i) {
        const SungPhrase::Note& note = phrase->notes()[i];
        if (note.length < 0.9)
            continue;
        ++longNotes;
        // Once the vibrato is in, to the glide out or (the pitch holds while the voice fades)
        // nearly the end of the release.
        double from, to;
        steadyPart(i, from, to);
        from = note.start + 0.5;
        if (phrase->endsPhrase(i))
            to = note.start + note.length - 0.04;
        std::vector<double> track;
        for (double t = from; t <= to; t += 0.005)
            track.push_back(cents(pitchAt(t, 0.03), SungPhrase::noteFrequency(note.midiNote)));
        double mean = 0.0;
        for (double c : track)
            mean += c;
        mean /= static_cast<double>(track.size());
        auto [low, high] = std::minmax_element(track.begin(), track.end());
        EXPECT_GT(*high - *low, 50.0) << "note " << i;
        EXPECT_LT(*high - *low, 140.0) << "note " << i;
        // Half a vibrato cycle from each mean crossing to the next.
        std::vector<std::size_t> crossings;
        for (std::size_t k = 1; k < track.size(); ++k)
            if ((track[k - 1] - mean < 0.0) != (track[k] - mean < 0.0))
                crossings.push_back(k);
        ASSERT_GE(crossings.size(), 3u) << "note " << i;
        double rate = 0.5 * static_cast<double>(crossings.size() - 1)
                      / (0.005 * static_cast<double>(crossings.back() - crossings.front()));
        EXPECT_GT(rate, 4.5) << "note " << i;
        EXPECT_LT(rate, 7.0) << "note " << i;
    }
    EXPECT_GE(longNotes, 3);
}

TEST_F(SungPhraseTest, RestsAreSilentAndLevelsSpanSoftToLoud)
{
    const auto& notes = phrase->notes();
    int rests = 0;
    for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
        if (!phrase->endsPhrase(i))
            continue;
        ++rests;
        long long from = frameAt(notes[i].start + notes[i].length + 0.25);
        long long to = frameAt(notes[i + 1].start - 0.1);
        ASSERT_LT(from, to);
        for (long long k = from; k < to; ++k)
            ASSERT_EQ((*samples)[static_cast<std::size_t>(k)], 0.0f) << "rest after note " << i << ", frame " << k;
    }
    EXPECT_EQ(rests, 2);
    double loudest = 0.0, softest = 1e9;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        double from, to;
        steadyPart(i, from, to);
        double level = rms(from, to);
        loudest = std::max(loudest, level);
        softest = std::min(softest, level);
    }
    EXPECT_GT(20.0 * std::log10(loudest / softest), 15.0);
}

TEST_F(SungPhraseTest, VowelsShapeTheSpectrumAndNothingReachesTheBandEdge)
{
    // /i/ puts its second formant near 2.3 kHz and its first low; /a/ has both first formants
    // between 0.7 and 1.1 kHz.
    auto balance = [&](char vowel) {
        double high = 0.0, low = 0.0;
        for (std::size_t i = 0; i < phrase->notes().size(); ++i) {
            if (phrase->notes()[i].vowel != vowel)
                continue;
            double from, to;
            steadyPart(i, from, to);
            high += bandEnergy(0.5 * (from + to), 1900.0, 2700.0);
            low += bandEnergy(0.5 * (from + to), 600.0, 1200.0);
        }
        return 10.0 * std::log10(high / low);
    };
    EXPECT_GT(balance('i') - balance('a'), 15.0);

    // Harmonics stop below 0.45 of the rate: the top of the band holds nothing but the breath
    // noise the resonators leave there. The loud top note has the most high harmonics.
    const SungPhrase::Note& top = phrase->notes()[9];
    ASSERT_EQ(top.midiNote, 64);
    const double t = top.start + 1.0;
    const double rate = phrase->sampleRate();
    double edge = bandEnergy(t, 0.46 * rate, 0.5 * rate - 50.0);
    double all = bandEnergy(t, 50.0, 0.5 * rate - 50.0);
    EXPECT_LT(10.0 * std::log10(edge / all), -70.0);
}

} // namespace
