/*
 * Runs a list of modules over one sub-block at a time and turns the buffer behind outputSource
 * into two output channels. run interleaves the input into input.frames, calls the modules in the
 * order they were added, then scales, clips and splits the output. outputSource and volume start
 * at shared zero defaults, so run gives silence until both are linked. Sample rate and parameter
 * changes reach just the modules already registered; one added later is not told of them.
 */
#include "ModuleHost.h"
#include "Module.h"

#include "Platform.h"

#include <cstring>

ModuleHost::ModuleHost() : moduleCount(0), outputSource(&silentBuffer), volume(&zeroValue), flushToZero(false)
{
    for (int k = 0; k < kMaxModules; ++k) {
        modules[k] = nullptr;
        moduleKinds[k] = 0;
    }
}

// getKind is called at once and its result cached, so module must not be null and must already be
// constructed as its concrete class.
bool ModuleHost::addModule(Module* module)
{
    if (moduleCount >= kMaxModules)
        return false;
    modules[moduleCount] = module;
    moduleKinds[moduleCount] = module->getKind();
    ++moduleCount;
    return true;
}

float ModuleHost::softClip(float x)
{
    // At x = 1.0, d is 0.1 and the result 1.0 - 2.5 * 0.01 = 0.975. At 1.1 the curve reaches 1.0
    // with slope 0, so it joins the flat part without a step.
    if (x > 0.9f) {
        if (x > 1.1f)
            return 1.0f;
        float d = x - 0.9f;
        return x - 2.5f * d * d;
    }
    if (x < -0.9f) {
        if (x < -1.1f)
            return -1.0f;
        float d = x + 0.9f;
        return x + 2.5f * d * d;
    }
    return x;
}

__m128 ModuleHost::softClip(__m128 x)
{
    // softClip lane by lane: the same operations, each lane taking the branch it would take.
    const __m128 knee = _mm_set1_ps(0.9f);
    const __m128 minusKnee = _mm_set1_ps(-0.9f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    const __m128 curve = _mm_set1_ps(2.5f);
    const __m128 high = _mm_cmpgt_ps(x, knee);
    const __m128 low = _mm_cmplt_ps(x, minusKnee); // never with high
    if (_mm_movemask_ps(_mm_or_ps(high, low)) == 0) {
        return x; // every lane within the knees (or no number)
    }
    const __m128 highFull = _mm_and_ps(high, _mm_cmpgt_ps(x, _mm_set1_ps(1.1f)));
    const __m128 lowFull = _mm_and_ps(low, _mm_cmplt_ps(x, _mm_set1_ps(-1.1f)));
    const __m128 dHigh = _mm_sub_ps(x, knee);
    const __m128 dLow = _mm_add_ps(x, knee);
    const __m128 bentHigh = _mm_sub_ps(x, _mm_mul_ps(_mm_mul_ps(curve, dHigh), dHigh));
    const __m128 bentLow = _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(curve, dLow), dLow));
    // Masks are all ones or all zeros per lane, so and, andnot and or together select one value.
    const __m128 highValue = _mm_or_ps(_mm_and_ps(highFull, one), _mm_andnot_ps(highFull, bentHigh));
    const __m128 lowValue = _mm_or_ps(_mm_and_ps(lowFull, minusOne), _mm_andnot_ps(lowFull, bentLow));
    const __m128 bent = _mm_or_ps(_mm_and_ps(high, highValue), _mm_and_ps(low, lowValue));
    return _mm_or_ps(bent, _mm_andnot_ps(_mm_or_ps(high, low), x));
}

void ModuleHost::run(int n, bool tickDue, const float*& in0, const float*& in1, float*& out0, float*& out1)
{
    // The mode stays with the host's audio thread; decaying state never turns denormal.
    platform::setFlushToZero(flushToZero);

    float* interleaved = input.frames;
    const float* inLeft = in0;
    const float* inRight = in1;
    // The whole input is copied before any output is stored, so a host may pass the same memory
    // for both.
    for (int i = 0; i < n; ++i) {
        interleaved[2 * i] = inLeft[i];
        interleaved[2 * i + 1] = inRight[i];
    }
    in0 += n;
    in1 += n;

    for (int k = 0; k < moduleCount; ++k)
        modules[k]->process(n, tickDue);

    // Read once, so the gain is constant within a sub-block; a volume of 0.4 gives gain 1.
    const float gain = 2.5f * *volume;
    const float* src = outputSource->frames;
    float* left = out0; // locals: a store through out0 could otherwise change out0 itself
    float* right = out1;
    int i = 0;
    const __m128 gains = _mm_set1_ps(gain);
    // With n = 10 this loop takes frames 0 to 7 and the scalar loop the last two.
    for (; i + 4 <= n; i += 4) {
        const __m128 a = softClip(_mm_mul_ps(_mm_loadu_ps(src + 2 * i), gains));     // L0 R0 L1 R1
        const __m128 b = softClip(_mm_mul_ps(_mm_loadu_ps(src + 2 * i + 4), gains)); // L2 R2 L3 R3
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; i < n; ++i) {
        left[i] = softClip(src[2 * i] * gain);
        right[i] = softClip(src[2 * i + 1] * gain);
    }
    out0 += n;
    out1 += n;
}

void ModuleHost::clear()
{
    std::memset(input.storage, 0, sizeof(input.storage));
    for (int k = 0; k < moduleCount; ++k)
        modules[k]->clear();
}

void ModuleHost::setSampleRate(int hz)
{
    for (int k = 0; k < moduleCount; ++k)
        modules[k]->setSampleRate(hz);
}

void ModuleHost::setParameter(int index, float value)
{
    for (int k = 0; k < moduleCount; ++k)
        modules[k]->setParameter(index, value);
}
