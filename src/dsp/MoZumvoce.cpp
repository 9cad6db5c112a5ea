#include "MoZumvoce.h"

#include "BuzzWave.h"
#include "ModuleHost.h"
#include "SynthCore.h"

#include <cmath>
#include <cstring>

MoZumvoce::MoZumvoce(SynthCore* owner)
    : Module(owner), denormalOffset(0.0f), envelope(0.0f), phase(0.0f), frequency(0.0f), input(&silentBuffer),
      sens(&zeroValue), color(&zeroValue), mix(&zeroValue), gateSens(0.0f)
{
    setSampleRate(44100);
    updateThreshold(*sens);
    owner->getModuleHost()->addModule(this);
    denormalOffset = 1e-20f;
    detector.configure(44100);
}

MoZumvoce::~MoZumvoce() = default;

int MoZumvoce::getKind()
{
    return 0;
}

void MoZumvoce::setSampleRate(int hz)
{
    sampleRate = hz;
    detector.configure(hz);
}

void MoZumvoce::setParameter(int index, float value)
{
    // The gate follows "Sens" from the audio thread itself (see process): a change from any
    // other thread only moves the record's value.
    (void)index, (void)value;
}

void MoZumvoce::updateThreshold(float sensInForce)
{
    // 1000^(1 - sens) * 0.0001 is the RMS the window must exceed; the detector compares power.
    gateSens = sensInForce;
    float exponent = 1.0f - sensInForce;
    double rms = std::pow(1000.0, static_cast<double>(exponent)) * 0.0001;
    detector.threshold = static_cast<float>(rms * rms);
}

void MoZumvoce::clear()
{
    std::memset(output.storage, 0, sizeof(output.storage));
}

namespace {

// The tone of one sub-block, one frame at a time, with the oscillator in locals. The detector
// calls period() whenever stablePeriod may have changed, so the division and the step in
// cycles per sample are worked out once per analysis, not per frame.
struct Voice {
    const float* in;   // the sub-block's frames, interleaved, every sample a finite number
    const float* mono; // their mono sums, as the detector hears them
    float* out;
    float m, dry, waveScale, rate, perSample;
    float nf; // the detected pitch in cycles per sample, 0 = none
    float frequency, envelope, phase, offset;

    void period(float p)
    {
        const float f = p == 0.0f ? 0.0f : rate / p;
        nf = f * perSample;
    }

    void frame(int i)
    {
        const float left = in[2 * i];
        const float right = in[2 * i + 1];
        const float mono = this->mono[i];
        // The smoothing runs in double and is stored as float each frame.
        if (nf != 0.0f) {
            frequency = static_cast<float>(static_cast<double>(frequency)
                                           + (static_cast<double>(nf) - static_cast<double>(frequency)) * 0.01);
            envelope =
                static_cast<float>(static_cast<double>(envelope)
                                   + (static_cast<double>(std::fabs(mono)) - static_cast<double>(envelope)) * 0.001);
        } else {
            envelope = static_cast<float>(static_cast<double>(envelope) - static_cast<double>(envelope) * 0.001);
        }

        phase += frequency;
        if (phase >= 1.0f)
            phase -= 1.0f;
        int idx = static_cast<int>(phase * waveScale);
        if (idx >= 96)
            idx = 95;
        else if (idx < 0)
            idx = 0;
        float wet = envelope * (static_cast<float>(buzzWave[idx]) * 0.00015259255f) * m;
        if (wet != wet)
            wet = 0.0f; // an envelope beyond the float range times Mix 0: there is no tone

        float outL = dry * left + wet;
        float outR = dry * right + wet;
        outL = outL > 0.99f ? 0.99f : outL < -0.99f ? -0.99f : outL;
        outR = outR > 0.99f ? 0.99f : outR < -0.99f ? -0.99f : outR;
        out[2 * i] = outL + offset;
        out[2 * i + 1] = outR + offset;
        offset = -offset;
    }
};

} // namespace

void MoZumvoce::process(int frameCount, bool tickDue)
{
    (void)tickDue;
    // The gate is computed from the Sens value in force whenever it differs from the one the
    // gate was computed from: a change from another thread can never leave an older gate behind.
    const float s = *sens;
    if (s != gateSens)
        updateThreshold(s);
    Voice voice;
    voice.m = *mix;
    voice.dry = 1.0f - voice.m;
    voice.waveScale = static_cast<float>(std::pow(4.0, static_cast<double>(*color)) * 48.0);
    voice.rate = static_cast<float>(sampleRate);
    voice.perSample = 1.0f / voice.rate;
    voice.nf = 0.0f;
    voice.frequency = frequency;
    voice.envelope = envelope;
    voice.phase = phase;
    voice.offset = denormalOffset;

    // Each sample once: one that is no number or infinite would stay in the envelope for ever, so
    // it counts as silence for the tone, the dry part and the detector alike. The detector hears
    // the mono sum of every frame: halved before the sum, the same value for any audio, but two
    // samples near the largest float do not add up to infinity.
    float clean[2 * 256];
    float mono[256];
    for (int at = 0; at < frameCount; at += 256) {
        const int n = frameCount - at < 256 ? frameCount - at : 256;
        const float* in = input->frames + 2 * at;
        for (int i = 0; i < n; ++i) {
            const float left = std::isfinite(in[2 * i]) ? in[2 * i] : 0.0f;
            const float right = std::isfinite(in[2 * i + 1]) ? in[2 * i + 1] : 0.0f;
            clean[2 * i] = left;
            clean[2 * i + 1] = right;
            mono[i] = right * 0.5f + left * 0.5f;
        }
        voice.in = clean;
        voice.mono = mono;
        voice.out = output.frames + 2 * at;
        detector.run(mono, n, voice);
    }

    frequency = voice.frequency;
    envelope = voice.envelope;
    phase = voice.phase;
    denormalOffset = voice.offset;
}
