#pragma once

#include "RealFft.h"

#include <cmath>

// Follows the fundamental period of a singing or humming voice, one mono sample at a time.
//
// Each sample is low-passed at 400 Hz and kept in a ring of the last 2048 samples (4096 above
// 50 kHz). Every 5 ms the window is analysed: when its mean square exceeds `threshold`, the
// magnitude spectrum is transformed back into a lag function and its strongest lag between
// 1/600 s and 1/80 s is the period. A four-slot history rejects periods that jump about.
// `stablePeriod` (samples, 0 = no reliable pitch) changes only at analysis instants.
//
// Above 100 kHz the ring keeps only every `decimation`-th filtered sample (the low-pass has
// removed everything such a ring could alias), so that 1/80 s still fits well inside the first
// half of the window, where the lag function does not mirror. `period`, `history` and the lag
// range count samples of the ring; `stablePeriod` counts samples at the full rate.
//
// The owner writes `threshold` and reads `stablePeriod` directly. `process` allocates nothing,
// except that the first analysis after a change of `ringSize` rebuilds the transform tables.
class PitchDetector {
public:
    PitchDetector();
    ~PitchDetector();
    PitchDetector(const PitchDetector&) = delete;
    PitchDetector& operator=(const PitchDetector&) = delete;

    // Derives ringSize, decimation, hop, the lag range and the filter from the rate; restarts
    // the ring position, the hop count and the decimation count and keeps everything else.
    void configure(int sampleRate);
    // Filters and stores one sample; every `hop` samples runs an analysis.
    void process(float sample);

    // The same as `process` on samples[0..count-1], with the filter state held in locals
    // between two analyses. After each sample, sink.frame(i) is called; sink.period(p) is
    // called first and after every analysis with the new stablePeriod, before the frame of the
    // sample that completed the analysis. So a sink sees the same period per frame as a caller
    // that reads stablePeriod after every `process`. Always inlined, so that it takes the
    // instruction set its caller is built for.
    template <class Sink>
    void run(const float* samples, int count, Sink& sink);

    int sampleRate;
    int ringPos; // where the next sample goes; also the oldest sample
    RealFft fft;
    int ringSize;     // analysis length: 2048 or 4096
    float ring[4096]; // the last ringSize filtered samples, circular
    // The work buffer of one analysis, on a cache line for the transform.
    alignas(64) float frame[4096];
    int period;     // lag found by the last analysis, 0 = none
    int hop;        // samples between two analyses
    int hopCounter; // samples since the last analysis
    float stablePeriod;
    float threshold; // the window's mean square must exceed it
    int maxPeriod;   // end of the lag search (exclusive), at most ringSize
    int minPeriod;   // start of the lag search
    int history[4];  // the last four periods, written in rotation
    int historyPos;
    float x1, x2, y1, y2;     // low-pass memory: last two inputs and outputs
    float a1, a2, b0, b1, b2; // low-pass coefficients, divided by a0
    int decimation;           // the ring takes every decimation-th filtered sample; 1 up to 100 kHz
    int decimationCount;      // filtered samples since the last one the ring took

    // The analysis steps, each in its plain form (the reference, in the order the arithmetic
    // is defined) and the fast form the analysis uses, which decides exactly as the plain one.
    //
    // Sum of the squares of x[0..n-1] in float, in index order.
    static float sumOfSquares(const float* x, int n);
    // The window of the ring (n samples, the oldest at ringPos, n a power of two) into frame,
    // oldest first and multiplied by the transform's window (cosT: its cosine table for n), as
    // RealFft::window multiplies, and whether the samples' sumOfSquares in that order over n
    // exceeds threshold. Sums in partial sums; only where that sum lies within its rounding
    // bound of the gate does it take the plain sum, so the answer is the plain one's.
    static bool gateAndWindow(const float* ring, int n, int ringPos, const float* cosT, float threshold, float* frame);
    // frame[k] = |X[k]| for 1 <= k < n/2 from the packed spectrum, in double, stored as float,
    // and 0 in frame[n/2..n-1] (the imaginary parts and the middle bin): the packed spectrum of
    // an even, real one.
    static void magnitudesPlain(float* frame, int n);
    // The same, four bins at a time (the same double arithmetic, so the same floats).
    static void magnitudes(float* frame, int n);
    // The first lag of [begin, end) with the largest value above -1e10, or 0 if none.
    static int strongestLagPlain(const float* lags, int begin, int end);
    static int strongestLag(const float* lags, int begin, int end);

private:
    void analyse();
};

template <class Sink>
inline __attribute__((always_inline)) void PitchDetector::run(const float* samples, int count, Sink& sink)
{
    sink.period(stablePeriod);
    if (decimation != 1) {
        for (int i = 0; i < count; ++i) {
            process(samples[i]);
            if (hopCounter == 0) {
                sink.period(stablePeriod);
            }
            sink.frame(i);
        }
        return;
    }
    const float cb0 = b0, cb1 = b1, cb2 = b2, ca1 = a1, ca2 = a2;
    float lx1 = x1, lx2 = x2, ly1 = y1, ly2 = y2;
    int i = 0;
    while (i < count) {
        // A stretch that neither wraps the ring nor passes an analysis, except at its last sample.
        int k = count - i;
        if (hop - hopCounter < k) {
            k = hop - hopCounter;
        }
        if (ringSize - ringPos < k) {
            k = ringSize - ringPos;
        }
        if (k < 1) {
            k = 1;
        }
        float* store = ring + ringPos - i;
        const int last = i + k - 1;
        for (;; ++i) {
            const float sample = samples[i];
            float y = (cb1 * lx1 + cb0 * sample) + cb2 * lx2 - ca1 * ly1 - ca2 * ly2;
            if (std::isfinite(y)) {
                lx2 = lx1;
                lx1 = sample;
                ly2 = ly1;
                ly1 = y;
            } else {
                lx1 = lx2 = ly1 = ly2 = 0.0f;
                y = 0.0f;
            }
            store[i] = y;
            if (i == last) {
                break;
            }
            // The filter's chain and the sink's overlap.
            sink.frame(i);
        }
        ringPos += k;
        if (ringPos >= ringSize) {
            ringPos = 0;
        }
        hopCounter += k;
        if (hopCounter >= hop) {
            x1 = lx1, x2 = lx2, y1 = ly1, y2 = ly2;
            analyse();
            sink.period(stablePeriod);
        }
        sink.frame(i);
        ++i;
    }
    x1 = lx1, x2 = lx2, y1 = ly1, y2 = ly2;
}
