// One block of stereo audio for the fuzz targets: input made from the fuzzer's bytes (silence,
// a voice-like tone, noise, any bit pattern, a constant, a tone with non-finite samples in it),
// rendered through the plug-in's processReplacing entry, and the output checked.
#pragma once

#include "AEffect.h"
#include "FuzzInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

class FuzzBlock {
public:
    // Fills `frames` frames (none for a count of 0 or less) with one kind of input: 0 silence,
    // 1 a tone at a level from 1e-4 to the largest float, 2 noise at any level, 3 any bit
    // patterns, 4 a constant (any value), 5 the tone with not-a-number and infinities in it. The
    // tone keeps its phase from one block to the next, so that a run of blocks is one sung note
    // the detector can follow.
    void fill(FuzzInput& in, int frames)
    {
        std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
        random = in.u32() | 1u;
        kind = in.u8() % 6;
        if (kind == 1 || kind == 5) {
            static const float levels[] = {1e-4f, 0.01f, 0.3f,  1.0f,  4.0f,
                                           1e3f,  1e20f, 1e38f, 2e38f, std::numeric_limits<float>::max()};
            float level = levels[in.u8() % (sizeof(levels) / sizeof(levels[0]))];
            // 20..1043 frames: 42 Hz to 2.2 kHz at 44.1 kHz, the voice's range and beyond.
            int period = 20 + in.u16() % 1024;
            float balance = in.flag() ? 1.0f : static_cast<float>(in.u8()) / 255.0f;
            toneSamples(level, period, balance);
            if (kind == 5) {
                // Not-a-number and infinities in the middle of it.
                int count = 1 + in.u8() % 4;
                for (int k = 0; k < count && n > 0; ++k) {
                    std::size_t at = next() % n;
                    float bad = k % 3 == 0   ? std::numeric_limits<float>::quiet_NaN()
                                : k % 3 == 1 ? std::numeric_limits<float>::infinity()
                                             : -std::numeric_limits<float>::infinity();
                    (next() & 1 ? left : right)[at] = bad;
                }
            }
        } else if (kind == 2) {
            noiseSamples(in.anyFloat());
        } else if (kind == 3) {
            patternSamples();
        } else if (kind == 4) {
            float a = in.anyFloat(), b = in.flag() ? a : in.anyFloat();
            constantSamples(a, b);
        }
        // kind 0: silence.
    }

    // Frames from the block's start to its last non-finite sample (0 when all are finite).
    std::size_t framesUpToLastNonFinite() const
    {
        for (std::size_t i = left.size(); i > 0; --i)
            if (!std::isfinite(left[i - 1]) || !std::isfinite(right[i - 1]))
                return i;
        return 0;
    }

    // Renders the block through processReplacing, out of place or in place (outputs over the
    // inputs, as some hosts do). The output starts as not-a-number, so a frame the plug-in leaves
    // unwritten does not pass the check. `frames` is what the host claims; 0 or less is legal.
    void render(AEffect* effect, int frames, bool inPlace)
    {
        std::size_t n = left.size();
        inLeft = left;
        inRight = right;
        // Room for a claimed count of 0 or less too: the plug-in is handed real buffers.
        std::size_t room = n > 0 ? n : 1;
        inLeft.resize(room);
        inRight.resize(room);
        outLeft.assign(room, std::numeric_limits<float>::quiet_NaN());
        outRight.assign(room, std::numeric_limits<float>::quiet_NaN());
        float* inputs[2] = {inLeft.data(), inRight.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        if (inPlace) {
            outLeft = inLeft;
            outRight = inRight;
            inputs[0] = outputs[0];
            inputs[1] = outputs[1];
        }
        effect->processReplacing(effect, inputs, outputs, frames);
    }

    // Every output frame from `from` on is a number within +-1.0.
    void checkOutput(std::size_t from, const char* context) const
    {
        for (std::size_t i = from; i < left.size(); ++i) {
            for (int c = 0; c < 2; ++c) {
                float y = c == 0 ? outLeft[i] : outRight[i];
                ZV_FUZZ_CHECK(std::isfinite(y) && std::fabs(y) <= 1.0f,
                              "%s: output %d of frame %zu of %zu is %g (input %g %g)", context, c, i, left.size(),
                              static_cast<double>(y), static_cast<double>(left[i]), static_cast<double>(right[i]));
            }
        }
    }

    // The check after a block, in the terms of a host that sent non-finite samples before: the
    // detector's window holds them (as zeros) for one window length, so a frame is checked once
    // `window` frames of finite input lie before it. finiteRun counts those frames from block to
    // block; a fresh instance starts with at least a window's worth.
    void checkAfterFiniteRun(std::size_t* finiteRun, std::size_t window, const char* context) const
    {
        std::size_t bad = framesUpToLastNonFinite();
        if (bad > 0) {
            *finiteRun = left.size() - bad;
            return;
        }
        std::size_t from = *finiteRun >= window ? 0 : window - *finiteRun;
        checkOutput(from, context);
        *finiteRun += left.size();
    }

    std::size_t frames() const { return left.size(); }

    // Hands what the plug-in wrote into the block's frames, both channels, to note(data, bytes).
    template <class Note>
    void noteOutput(Note note) const
    {
        note(outLeft.data(), left.size() * sizeof(float));
        note(outRight.data(), right.size() * sizeof(float));
    }

    // For the trace: the block's size, kind, and the peaks and non-finite counts of its input and
    // output.
    void trace(const char* what) const
    {
        if (!fuzzTracing())
            return;
        float inPeak = 0.0f, outPeak = 0.0f;
        std::size_t inBad = 0, outBad = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            for (float x : {left[i], right[i]})
                std::isfinite(x) ? void(inPeak = std::max(inPeak, std::fabs(x))) : void(++inBad);
            for (float y : {outLeft[i], outRight[i]})
                std::isfinite(y) ? void(outPeak = std::max(outPeak, std::fabs(y))) : void(++outBad);
        }
        ZV_FUZZ_TRACE("%s: %zu frames of kind %u, input peak %g (%zu non-finite), output peak %g (%zu non-finite)",
                      what, left.size(), kind, static_cast<double>(inPeak), inBad, static_cast<double>(outPeak),
                      outBad);
    }

private:
    // The loops over the block's samples. They and the const members below run without
    // coverage feedback in the fuzz build (no-coverage.txt): their comparisons are the same for
    // every input, and tracing them took a tenth of a host script's time.
    void toneSamples(float level, int period, float balance)
    {
        for (std::size_t i = 0; i < left.size(); ++i) {
            tonePhase = (tonePhase + 1) % period;
            // A pulse with a decaying ring, roughly a glottal wave.
            float x = static_cast<float>(tonePhase) / static_cast<float>(period);
            float wave = x < 0.1f ? 1.0f - 10.0f * x : -0.1f * std::sin(6.2831853f * x);
            left[i] = level * wave;
            right[i] = level * wave * balance;
        }
    }

    void noiseSamples(float level)
    {
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = level * (static_cast<float>(next() & 0xffff) / 32768.0f - 1.0f);
            right[i] = level * (static_cast<float>(next() & 0xffff) / 32768.0f - 1.0f);
        }
    }

    void patternSamples()
    {
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = bitsToFloat(next());
            right[i] = bitsToFloat(next());
        }
    }

    void constantSamples(float a, float b)
    {
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = a;
            right[i] = b;
        }
    }

    // xorshift32: cheap, and the same input always gives the same samples.
    std::uint32_t next()
    {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    }

    static float bitsToFloat(std::uint32_t bits)
    {
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    std::vector<float> left, right;                        // the input as made
    std::vector<float> inLeft, inRight, outLeft, outRight; // what the plug-in is handed
    std::uint32_t random = 1;
    int tonePhase = 0;
    unsigned kind = 0;
};
