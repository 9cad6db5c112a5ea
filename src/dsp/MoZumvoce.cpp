#include "MoZumvoce.h"

#include "BuzzWave.h"
#include "ModuleHost.h"
#include "RealFftKernel.h"
#include "SynthCore.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>

// On x86 the per-frame code is also built in AVX's encoding, chosen at run time (renderFrames).
#if (defined(__i386__) || defined(__x86_64__)) && !defined(ZV_FFT_SCALAR)
#define ZV_AVX_ENCODING 1
#endif
// Inlined into every caller, so that a caller built for another encoding builds it that way too.
#define ZV_ALWAYS_INLINE inline __attribute__((always_inline))

MoZumvoce::MoZumvoce(SynthCore* owner)
    : Module(owner), denormalOffset(0.0f), envelope(0.0f), phase(0.0f), frequency(0.0f), input(&silentBuffer),
      sens(&zeroValue), color(&zeroValue), mix(&zeroValue), avxFrames(false), gateSens(0.0f),
      waveColor(std::numeric_limits<float>::quiet_NaN()), waveScale(0.0f)
{
#ifdef ZV_AVX_ENCODING
    avxFrames = realFftAvxKernel() != nullptr;
#endif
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

// One cycle of the buzz at its output scale: buzzWave[i] * 0.00015259255f, the product the tone
// takes, worked out once.
struct ToneTable {
    float v[96];
    ToneTable()
    {
        for (int i = 0; i < 96; ++i) {
            v[i] = static_cast<float>(buzzWave[i]) * 0.00015259255f;
        }
    }
};
const ToneTable toneTable;

// The tone's state of one sub-block, one frame at a time, in locals. The detector calls
// period() whenever stablePeriod may have changed, so the division and the step in cycles per
// sample are worked out once per analysis, not per frame. Each frame runs only the chains that
// carry from frame to frame (the frequency and envelope glides, side by side in the two lanes of
// one register, and the phase) and keeps the phase and envelope of the frame; the samples are
// then made from those for the whole sub-block at once (see tone).
struct Voice {
    float* mono; // the sub-block's mono sums, as the detector hears them
    float* phases;
    float* envelopes;
    float rate, perSample;
    float phase;
    // Lanes 0 and 1: the frequency (cycles per sample) and the envelope, as floats.
    __m128 glides;
    // Each glide takes g + (target - g) * step in double, stored as float: the frequency glides
    // toward the detected pitch by 0.01, the envelope toward the frame's level by 0.001 while
    // there is a pitch. Without one the frequency keeps its value (step 0: g + (0 - g) * 0 is g
    // for every finite g >= 0 the glide can hold) and the envelope falls by its own 0.001th
    // (e + (0 - e) * 0.001 is e - e * 0.001: 0 - e is -e and the product of -e is that of e
    // negated), which is a level target of 0.
    __m128d targets; // the pitch and 0 in lane 1, where the level goes
    __m128d steps;
    __m128d levelMask; // all ones in lane 1 while there is a pitch

    void period(float p)
    {
        const float f = p == 0.0f ? 0.0f : rate / p;
        const float nf = f * perSample;
        const double nfd = static_cast<double>(nf);
        targets = _mm_set_pd(0.0, nfd);
        steps = _mm_set_pd(0.001, nf != 0.0f ? 0.01 : 0.0);
        levelMask = nf != 0.0f ? _mm_castsi128_pd(_mm_set_epi32(-1, -1, 0, 0)) : _mm_setzero_pd();
    }

    float frequency() const { return _mm_cvtss_f32(glides); }
    float envelope() const { return _mm_cvtss_f32(_mm_shuffle_ps(glides, glides, _MM_SHUFFLE(1, 1, 1, 1))); }
    void start(float frequency, float envelope) { glides = _mm_setr_ps(frequency, envelope, 0.0f, 0.0f); }

    void frame(int i)
    {
        const double level = static_cast<double>(std::fabs(mono[i]));
        const __m128d target = _mm_or_pd(targets, _mm_and_pd(_mm_set1_pd(level), levelMask));
        const __m128d g = _mm_cvtps_pd(glides);
        glides = _mm_cvtpd_ps(_mm_add_pd(g, _mm_mul_pd(_mm_sub_pd(target, g), steps)));

        phase += _mm_cvtss_f32(glides);
        if (phase >= 1.0f)
            phase -= 1.0f;
        phases[i] = phase;
        _mm_store_ss(envelopes + i, _mm_shuffle_ps(glides, glides, _MM_SHUFFLE(1, 1, 1, 1)));
    }
};

// The finite value of x, 0 for a NaN or an infinity (std::isfinite(x) ? x : 0.0f).
inline __m128 finite(__m128 x)
{
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(x), _mm_set1_epi32(0x7fffffff));
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(0x7f800000), magnitude)));
}

inline float finite(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

// x > 0.99f ? 0.99f : x < -0.99f ? -0.99f : x, lane by lane. min(a, x) is a < x ? a : x and
// max(a, x) is a > x ? a : x, so a NaN stays a NaN as in the comparisons.
inline __m128 limit(__m128 x)
{
    return _mm_max_ps(_mm_set1_ps(-0.99f), _mm_min_ps(_mm_set1_ps(0.99f), x));
}

// The mono sums of n frames, each sample made finite first: halved before the sum, the same
// value for any audio, but two samples near the largest float do not add up to infinity.
// Returns whether every sample was finite already.
ZV_ALWAYS_INLINE bool monoSums(const float* in, int n, float* mono)
{
    // First as if every sample were finite: then no sum overflows, so a sum is finite exactly
    // when both its samples are, and m - m (0, or NaN for an infinity or a NaN) adds up to NaN
    // exactly when one was not. Only then are the sums made again from finite samples.
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 check = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(in + 2 * i);     // L0 R0 L1 R1
        const __m128 b = _mm_loadu_ps(in + 2 * i + 4); // L2 R2 L3 R3
        const __m128 left = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 right = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 m = _mm_add_ps(_mm_mul_ps(right, half), _mm_mul_ps(left, half));
        check = _mm_add_ps(check, _mm_sub_ps(m, m));
        _mm_storeu_ps(mono + i, m);
    }
    float tail = 0.0f;
    for (; i < n; ++i) {
        const float m = in[2 * i + 1] * 0.5f + in[2 * i] * 0.5f;
        tail += m - m;
        mono[i] = m;
    }
    if (_mm_movemask_ps(_mm_cmpunord_ps(check, check)) == 0 && tail == tail) {
        return true;
    }
    for (i = 0; i + 4 <= n; i += 4) {
        const __m128 a = finite(_mm_loadu_ps(in + 2 * i));
        const __m128 b = finite(_mm_loadu_ps(in + 2 * i + 4));
        const __m128 left = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 right = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(mono + i, _mm_add_ps(_mm_mul_ps(right, half), _mm_mul_ps(left, half)));
    }
    for (; i < n; ++i) {
        mono[i] = finite(in[2 * i + 1]) * 0.5f + finite(in[2 * i]) * 0.5f;
    }
    return false;
}

// The samples of n frames from their phases and envelopes: the buzz at the phase, scaled by
// the envelope and Mix, plus the finite dry input scaled by 1 - Mix, limited to +-0.99, plus
// the denormal offset, whose sign flips every frame. Returns the offset of the next frame.
// Clean says every input sample is finite already.
template <bool Clean>
ZV_ALWAYS_INLINE float tone(const float* in, const float* phases, const float* envelopes, int n, float m, float dry,
                            float waveScale, float offset, float* out)
{
    int i = 0;
    if (n >= 4) {
        // The tone of the frames first, then the output samples: each loop keeps its constants
        // in registers, also on 32-bit x86 (eight of them).
        alignas(16) float wets[256];
        const __m128 scale = _mm_set1_ps(waveScale);
        const __m128 mixV = _mm_set1_ps(m);
        const __m128i lastIndex = _mm_set1_epi16(95);
        for (; i + 4 <= n; i += 4) {
            // The index as the frames work it out: one below 0 (or no number, the integer
            // 0x80000000) is 0, one of 96 or more is 95 (a saturating pack to 16 bits keeps it so).
            __m128i idx = _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(phases + i), scale));
            idx = _mm_andnot_si128(_mm_srai_epi32(idx, 31), idx);
            idx = _mm_min_epi16(_mm_packs_epi32(idx, idx), lastIndex);
            const int i0 = _mm_extract_epi16(idx, 0);
            const int i1 = _mm_extract_epi16(idx, 1);
            const int i2 = _mm_extract_epi16(idx, 2);
            const int i3 = _mm_extract_epi16(idx, 3);
            const __m128 wave = _mm_setr_ps(toneTable.v[i0], toneTable.v[i1], toneTable.v[i2], toneTable.v[i3]);
            const __m128 wet = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(envelopes + i), wave), mixV);
            // An envelope beyond the float range times Mix 0: there is no tone.
            _mm_store_ps(wets + i, _mm_and_ps(wet, _mm_cmpord_ps(wet, wet)));
        }
        const __m128 dryV = _mm_set1_ps(dry);
        const __m128 offsets = _mm_setr_ps(offset, offset, -offset, -offset); // two frames
        for (int j = 0; j < i; j += 4) {
            const __m128 wet = _mm_load_ps(wets + j);
            __m128 a = _mm_loadu_ps(in + 2 * j);
            __m128 b = _mm_loadu_ps(in + 2 * j + 4);
            if (!Clean) {
                a = finite(a);
                b = finite(b);
            }
            const __m128 outA = limit(_mm_add_ps(_mm_mul_ps(dryV, a), _mm_unpacklo_ps(wet, wet)));
            const __m128 outB = limit(_mm_add_ps(_mm_mul_ps(dryV, b), _mm_unpackhi_ps(wet, wet)));
            _mm_storeu_ps(out + 2 * j, _mm_add_ps(outA, offsets));
            _mm_storeu_ps(out + 2 * j + 4, _mm_add_ps(outB, offsets));
        }
    }
    for (; i < n; ++i) {
        int idx = static_cast<int>(phases[i] * waveScale);
        if (idx >= 96)
            idx = 95;
        else if (idx < 0)
            idx = 0;
        float wet = envelopes[i] * toneTable.v[idx] * m;
        if (wet != wet)
            wet = 0.0f;
        float outL = dry * finite(in[2 * i]) + wet;
        float outR = dry * finite(in[2 * i + 1]) + wet;
        outL = outL > 0.99f ? 0.99f : outL < -0.99f ? -0.99f : outL;
        outR = outR > 0.99f ? 0.99f : outR < -0.99f ? -0.99f : outR;
        out[2 * i] = outL + offset;
        out[2 * i + 1] = outR + offset;
        offset = -offset;
    }
    return offset;
}

// The frames of one block, in sub-blocks of 256 (the voice's buffers hold 256 frames): the
// mono sums, the detector with the voice, then the tone and the output samples. Returns the
// denormal offset of the next frame.
ZV_ALWAYS_INLINE float renderFrames(PitchDetector& detector, Voice& state, const float* inFrames, float* outFrames,
                                    int frameCount, float m, float dry, float waveScale, float offset)
{
    Voice voice = state; // a local whose address stays here, so that its fields live in registers
    // Each sample is made finite where it is read: one that is no number or infinite would stay
    // in the envelope for ever, so it counts as silence for the tone, the dry part and the
    // detector alike.
    for (int at = 0; at < frameCount; at += 256) {
        const int n = frameCount - at < 256 ? frameCount - at : 256;
        const float* in = inFrames + 2 * at;
        const bool clean = monoSums(in, n, voice.mono);
        detector.run(voice.mono, n, voice);
        float* out = outFrames + 2 * at;
        offset = clean ? tone<true>(in, voice.phases, voice.envelopes, n, m, dry, waveScale, offset, out)
                       : tone<false>(in, voice.phases, voice.envelopes, n, m, dry, waveScale, offset, out);
    }
    state = voice;
    return offset;
}

// The same body twice: as the build targets (SSE2), and in AVX's encoding where the processor
// has it. AVX brings three-operand forms and wider registers but no fused multiply-add, so both
// do the same operations on the same values and give the same numbers (the unit test compares
// them); the three-operand forms save the register copies, which on 32-bit x86, with eight
// registers, went to the stack.
float renderFramesBaseline(PitchDetector& detector, Voice& voice, const float* inFrames, float* outFrames,
                           int frameCount, float m, float dry, float waveScale, float offset)
{
    return renderFrames(detector, voice, inFrames, outFrames, frameCount, m, dry, waveScale, offset);
}

#ifdef ZV_AVX_ENCODING
__attribute__((target("avx"))) float renderFramesAvx(PitchDetector& detector, Voice& voice, const float* inFrames,
                                                     float* outFrames, int frameCount, float m, float dry,
                                                     float waveScale, float offset)
{
    return renderFrames(detector, voice, inFrames, outFrames, frameCount, m, dry, waveScale, offset);
}
#endif

} // namespace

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
    const float c = *color;
    if (!(c == waveColor)) {
        waveColor = c;
        waveScale = static_cast<float>(std::pow(4.0, static_cast<double>(c)) * 48.0);
    }
    Voice voice;
    voice.rate = static_cast<float>(sampleRate);
    voice.perSample = 1.0f / voice.rate;
    voice.period(0.0f);
    voice.start(frequency, envelope);
    voice.phase = phase;
    float mono[256];
    float phases[256];
    float envelopes[256];
    voice.mono = mono;
    voice.phases = phases;
    voice.envelopes = envelopes;
#ifdef ZV_AVX_ENCODING
    const auto render = avxFrames ? renderFramesAvx : renderFramesBaseline;
#else
    const auto render = renderFramesBaseline;
#endif
    denormalOffset =
        render(detector, voice, input->frames, output.frames, frameCount, m, dry, waveScale, denormalOffset);

    frequency = voice.frequency();
    envelope = voice.envelope();
    phase = voice.phase;
}
