// Test signals and the measures the host-level tests take of the plug-in's output: the period of
// the strongest repetition and the RMS level.
#pragma once

#include <cmath>
#include <vector>

namespace signals {

constexpr double kPi = 3.14159265358979323846;

inline std::vector<float> sine(double hz, float amplitude, int frames, double rate = 44100.0)
{
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / rate));
    return samples;
}

// A hummed vowel: a few harmonics with falling strength.
inline std::vector<float> hum(double hz, float amplitude, int frames, double rate = 44100.0)
{
    std::vector<float> samples(frames, 0.0f);
    const float weights[5] = {1.0f, 0.6f, 0.35f, 0.2f, 0.1f};
    for (int i = 0; i < frames; ++i) {
        double s = 0;
        for (int h = 0; h < 5; ++h)
            s += weights[h] * std::sin(2.0 * kPi * hz * (h + 1) * i / rate + h);
        samples[i] = amplitude * static_cast<float>(s / 2.25);
    }
    return samples;
}

// The period in frames of the strongest repetition in [from, to), by normalised autocorrelation.
inline double periodOf(const std::vector<float>& x, int from, int to, int minLag = 73, int maxLag = 551)
{
    double best = -2;
    int bestLag = 0;
    std::vector<double> scores(maxLag + 1, 0.0);
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (int i = from; i + lag < to; ++i) {
            xy += x[i] * x[i + lag];
            xx += x[i] * x[i];
            yy += x[i + lag] * x[i + lag];
        }
        scores[lag] = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
        if (scores[lag] > best) {
            best = scores[lag];
            bestLag = lag;
        }
    }
    // The first lag nearly as good as the best is the period, not one of its multiples.
    for (int lag = minLag + 1; lag < maxLag; ++lag)
        if (scores[lag] >= 0.95 * best && scores[lag] >= scores[lag - 1] && scores[lag] >= scores[lag + 1])
            return lag;
    return bestLag;
}

inline double rms(const std::vector<float>& x, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / (to - from));
}

} // namespace signals
