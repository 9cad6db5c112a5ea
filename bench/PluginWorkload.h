// The workload of the plug-in benchmarks: one second of a hummed stereo voice at a given rate,
// fed through the real binary's processReplacing entry in host blocks of a given size. Shared
// by plugin_bench (Google Benchmark, native) and plugin_timing (a plain wall-clock main that
// also builds for Windows), so both time exactly the same work.
#pragma once

#include "TestHost.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A hummed voice with vibrato, loud enough to open the gate: the detector works all the time.
inline std::vector<float> hummedSecond(int rate)
{
    std::vector<float> out(static_cast<size_t>(rate));
    double phase = 0;
    for (int i = 0; i < rate; ++i) {
        double hz = 180.0 * (1.0 + 0.02 * std::sin(2 * 3.14159265358979 * 5.5 * i / rate));
        phase += hz / rate;
        double s = std::sin(2 * 3.14159265358979 * phase) + 0.5 * std::sin(4 * 3.14159265358979 * phase)
                   + 0.25 * std::sin(6 * 3.14159265358979 * phase);
        out[static_cast<size_t>(i)] = static_cast<float>(0.2 * s);
    }
    return out;
}

class PluginWorkload {
public:
    PluginWorkload(int rate, int block) : rate_(rate), block_(block) {}

    // Opens an instance at the rate; false with `error` set when that fails.
    bool open(const PluginLibrary& library)
    {
        if (!library.loaded()) {
            error = "cannot load the plug-in: " + library.error();
            return false;
        }
        if (host_.open(library) == nullptr) {
            error = "no instance";
            return false;
        }
        host_.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate_));
        host_.dispatch(effSetBlockSize, 0, block_);
        host_.dispatch(effMainsChanged, 0, 1);
        left_ = hummedSecond(rate_);
        right_ = left_;
        outLeft_.assign(left_.size(), 0.0f);
        outRight_.assign(left_.size(), 0.0f);
        return true;
    }

    // One second of audio through the instance.
    void runSecond()
    {
        for (int at = 0; at < rate_; at += block_) {
            const int n = std::min(block_, rate_ - at);
            float* inputs[2] = {left_.data() + at, right_.data() + at};
            float* outputs[2] = {outLeft_.data() + at, outRight_.data() + at};
            host_.process(inputs, outputs, n);
        }
    }

    const float* output() const { return outLeft_.data(); }
    std::string error;

private:
    int rate_;
    int block_;
    TestHost host_;
    std::vector<float> left_, right_, outLeft_, outRight_;
};
