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

void MoZumvoce::process(int frameCount, bool tickDue)
{
    (void)tickDue;
    // The gate is computed from the Sens value in force whenever it differs from the one the
    // gate was computed from: a change from another thread can never leave an older gate behind.
    const float s = *sens;
    if (s != gateSens)
        updateThreshold(s);
    const float m = *mix;
    const float dry = 1.0f - m;
    const float waveScale = static_cast<float>(std::pow(4.0, static_cast<double>(*color)) * 48.0);
    const float rate = static_cast<float>(sampleRate);
    const float perSample = 1.0f / rate;
    const float* in = input->frames;
    float* out = output.frames;

    for (int i = 0; i < frameCount; ++i) {
        float left = in[2 * i];
        float right = in[2 * i + 1];
        // A sample that is no number or infinite would stay in the envelope for ever.
        if (!std::isfinite(left))
            left = 0.0f;
        if (!std::isfinite(right))
            right = 0.0f;
        // Halved before the sum: the same value for any audio, but two samples near the largest
        // float do not add up to infinity, which would stay in the envelope for ever.
        const float mono = right * 0.5f + left * 0.5f;

        detector.process(mono);
        const float p = detector.stablePeriod;
        const float f = p == 0.0f ? 0.0f : rate / p;
        const float nf = f * perSample;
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
        out[2 * i] = outL + denormalOffset;
        out[2 * i + 1] = outR + denormalOffset;
        denormalOffset = -denormalOffset;
    }
}
