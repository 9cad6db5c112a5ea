#pragma once

#include "RealFft.h"

// Follows the fundamental period of a singing or humming voice, one mono sample at a time.
//
// Each sample is low-passed at 400 Hz and kept in a ring of the last 2048 samples (4096 above
// 50 kHz). Every 5 ms the window is analysed: when its mean square exceeds `threshold`, the
// magnitude spectrum is transformed back into a lag function and its strongest lag between
// 1/600 s and 1/80 s is the period. A four-slot history rejects periods that jump about.
// `stablePeriod` (samples, 0 = no reliable pitch) changes only at analysis instants.
//
// The owner writes `threshold` and reads `stablePeriod` directly. `process` allocates nothing,
// except that the first analysis after a change of `ringSize` rebuilds the transform tables.
class PitchDetector {
public:
    PitchDetector();
    ~PitchDetector();
    PitchDetector(const PitchDetector&) = delete;
    PitchDetector& operator=(const PitchDetector&) = delete;

    // Derives ringSize, hop, the lag range and the filter from the rate; restarts the ring
    // position and the hop count and keeps everything else.
    void configure(int sampleRate);
    // Filters and stores one sample; every `hop` samples runs an analysis.
    void process(float sample);

    int sampleRate;
    int ringPos; // where the next sample goes; also the oldest sample
    RealFft fft;
    int ringSize;      // analysis length: 2048 or 4096
    float ring[4096];  // the last ringSize filtered samples, circular
    float frame[4096]; // work buffer of one analysis
    int period;        // lag found by the last analysis, 0 = none
    int hop;           // samples between two analyses
    int hopCounter;    // samples since the last analysis
    float stablePeriod;
    float threshold; // the window's mean square must exceed it
    int maxPeriod;   // end of the lag search (exclusive), at most ringSize
    int minPeriod;   // start of the lag search
    int history[4];  // the last four periods, written in rotation
    int historyPos;
    float x1, x2, y1, y2;     // low-pass memory: last two inputs and outputs
    float a1, a2, b0, b1, b2; // low-pass coefficients, divided by a0

private:
    void analyse();
};
