#include "PitchDetector.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxRing = 4096;

// Gate of the Sens value 0.5, (1000^0.5 * 0.0001)^2; the owner replaces it.
float defaultThreshold()
{
    const double level = std::pow(static_cast<double>(1000.0f), static_cast<double>(1.0f - 0.5f)) * 0.0001;
    return static_cast<float>(level * level);
}

} // namespace

PitchDetector::PitchDetector()
    : sampleRate(0), ringPos(0), ringSize(0), period(0), hop(0), hopCounter(0), stablePeriod(0.0f), threshold(0.0f),
      maxPeriod(0), minPeriod(0), historyPos(0), x1(0.0f), x2(0.0f), y1(0.0f), y2(0.0f), a1(0.0f), a2(0.0f), b0(0.0f),
      b1(0.0f), b2(0.0f)
{
    std::memset(ring, 0, sizeof ring);
    std::memset(frame, 0, sizeof frame);
    std::memset(history, 0, sizeof history);
    configure(44100);
    fft.init(2048);
    threshold = defaultThreshold();
    historyPos = 0;
}

PitchDetector::~PitchDetector() = default; // fft frees its tables

void PitchDetector::configure(int rate)
{
    sampleRate = rate;
    ringSize = rate <= 50000 ? 2048 : kMaxRing;

    // 5 ms; in 64 bits so that absurd rates cannot overflow, and at least one sample so that a
    // rate below 200 Hz still analyses instead of never or on every call with hop 0.
    const long long samples = static_cast<long long>(rate) * 5 / 1000;
    hop = samples < 1 ? 1 : (samples > 0x7fffffffLL ? 0x7fffffff : static_cast<int>(samples));

    // 80 Hz and 600 Hz. Above 327680 Hz the 80 Hz lag would lie beyond the frame. The lag
    // function is even (r[t] = r[n - t]), so lags past n/2 only mirror shorter ones: the search
    // ends at n/2 there, which keeps it inside the frame and still finds low voices. (Up to
    // 327680 Hz the range stays as it is, mirrors included.)
    const float rateF = static_cast<float>(rate);
    maxPeriod = static_cast<int>(rateF * 0.0125f);
    minPeriod = static_cast<int>(rateF * 0.0016666667f);
    if (maxPeriod > ringSize) {
        maxPeriod = ringSize / 2 + 1;
    }
    if (maxPeriod < 0) {
        maxPeriod = 0;
    }
    if (minPeriod > maxPeriod) {
        minPeriod = maxPeriod;
    }
    if (minPeriod < 0) {
        minPeriod = 0;
    }

    // RBJ cookbook low-pass, 400 Hz, Q = 1. A rate below 1 Hz is taken as 1 Hz here so the
    // coefficients come from a real division.
    const float w0 = 2513.2742f / (rate >= 1 ? rateF : 1.0f);
    const float alpha = std::sin(w0) * 0.5f;
    const float cw = std::cos(w0);
    const float g = 1.0f / (1.0f + alpha);
    b0 = (1.0f - cw) * g * 0.5f;
    b2 = b0;
    b1 = (1.0f - cw) * g;
    a1 = -2.0f * cw * g;
    a2 = (1.0f - alpha) * g;

    ringPos = 0;
    hopCounter = 0;
}

void PitchDetector::process(float sample)
{
    float y = (b1 * x1 + b0 * sample) + b2 * x2 - a1 * y1 - a2 * y2;
    if (std::isfinite(y)) {
        x2 = x1;
        x1 = sample;
        y2 = y1;
        y1 = y;
    } else {
        // A NaN or infinity (or an overflow) would stay in the filter for ever; start it
        // afresh and keep the ring finite, so the window is clean again one length later.
        x1 = x2 = y1 = y2 = 0.0f;
        y = 0.0f;
    }
    ring[ringPos] = y;
    if (++ringPos >= ringSize) {
        ringPos = 0;
    }
    if (++hopCounter < hop) {
        return;
    }
    analyse();
}

void PitchDetector::analyse()
{
    hopCounter = 0;
    const int n = ringSize;

    // Oldest sample first.
    const int head = n - ringPos;
    std::memcpy(frame, ring + ringPos, sizeof(float) * static_cast<size_t>(head));
    std::memcpy(frame + head, ring, sizeof(float) * static_cast<size_t>(ringPos));
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        sum += frame[i] * frame[i];
    }
    const float mean = sum / static_cast<float>(n);

    if (!(mean > threshold)) {
        period = 0;
    } else {
        fft.window(n, frame);
        fft.forward(n, frame);

        // Magnitude spectrum; bin 0 becomes a log level, which shifts every lag alike.
        const float t = frame[0];
        if (t < 1e-10f) {
            frame[0] = -10.0f / static_cast<float>(n);
        } else {
            frame[0] = static_cast<float>(std::log10(static_cast<double>(t)) / n);
        }
        const int half = n / 2;
        for (int k = 1; k < half; ++k) {
            const double re = frame[k];
            const double im = frame[n - k];
            frame[k] = static_cast<float>(std::sqrt(re * re + im * im));
        }
        std::memset(frame + half, 0, sizeof(float) * static_cast<size_t>(n - half));
        fft.inverse(n, frame);

        float best = -1e10f;
        int idx = 0;
        for (int lag = minPeriod; lag < maxPeriod; ++lag) {
            if (frame[lag] > best) {
                best = frame[lag];
                idx = lag;
            }
        }
        // A maximum at either end of the range is not a peak.
        period = (idx == minPeriod || idx == maxPeriod - 1) ? 0 : idx;
    }

    history[historyPos] = period;
    if (++historyPos > 3) {
        historyPos = 0;
    }
    const int d0 = history[0] - period;
    const int d1 = history[1] - period;
    const int d2 = history[2] - period;
    const int spread = d0 * d0 + d1 * d1 + d2 * d2;
    stablePeriod = spread >= 3000 ? 0.0f : static_cast<float>(period);
}
