// Shared pieces of the validator suite: the plug-in library, signals, and output checks.
#pragma once

#include "TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

inline PluginLibrary& pluginLibrary()
{
    static PluginLibrary library(PluginLibrary::defaultPath());
    return library;
}

// Counts of what the suite did, printed at the end of each program run for the README.
struct ValidatorFigures {
    long instances = 0;
    long blocks = 0;
    double seconds = 0; // of audio processed
};
ValidatorFigures& figures();

// A voice-like source: a hummed tone with vibrato and glides, rests, or noise, as asked.
class Source {
public:
    Source(double rate, unsigned seed) : rate(rate), random(seed) {}
    float hum(double hz, float level)
    {
        double vibrato = 1.0 + 0.02 * std::sin(2 * kPi * 5.5 * t / rate);
        phase += hz * vibrato / rate;
        if (phase > 1)
            phase -= 1;
        ++t;
        double s = std::sin(2 * kPi * phase) + 0.5 * std::sin(4 * kPi * phase) + 0.25 * std::sin(6 * kPi * phase);
        return static_cast<float>(level * s / 1.75);
    }
    float noise(float level) { return level * std::uniform_real_distribution<float>(-1.0f, 1.0f)(random); }

    static constexpr double kPi = 3.14159265358979323846;
    double rate;
    double phase = 0;
    long t = 0;
    std::mt19937 random;
};

// Runs one host block with separate buffers; true when every output sample is finite, within
// +-1.0 and not denormal.
inline bool processBlock(TestHost& host, std::vector<float>& left, std::vector<float>& right, int frames,
                         std::vector<float>* output = nullptr)
{
    std::vector<float> outLeft(frames), outRight(frames);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    host.process(inputs, outputs, frames);
    ++figures().blocks;
    figures().seconds += frames / host.sampleRateAnswer;
    if (output)
        output->insert(output->end(), outLeft.begin(), outLeft.end());
    for (int i = 0; i < frames; ++i) {
        for (float y : {outLeft[i], outRight[i]}) {
            if (!std::isfinite(y) || std::fabs(y) > 1.0f || std::fpclassify(y) == FP_SUBNORMAL)
                return false;
        }
    }
    return true;
}
