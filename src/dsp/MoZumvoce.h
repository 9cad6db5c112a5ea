// The buzz module: follows the pitch of the voice at its input and replaces the voice with a
// reed-membrane buzz at that pitch, scaled by a slow envelope of the voice's level and mixed
// with the dry input. The one bridge between the kernels and the framework.
#pragma once

#include "Module.h"
#include "PitchDetector.h"
#include "StereoBuffer.h"

class MoZumvoce final : public Module {
public:
    explicit MoZumvoce(SynthCore* owner);
    ~MoZumvoce();
    MoZumvoce(const MoZumvoce&) = delete;
    MoZumvoce& operator=(const MoZumvoce&) = delete;

    int getKind() override;
    void setSampleRate(int hz) override;
    void setParameter(int index, float value) override;
    void process(int frameCount, bool tickDue) override;
    void clear() override;

    float denormalOffset; // added to every output sample, its sign flipped every frame
    float envelope;
    float phase;     // cycles, 0 <= phase < 1
    float frequency; // smoothed, cycles per sample
    PitchDetector detector;
    StereoBuffer output;
    StereoBuffer* input;
    const SharedFloat* sens; // the records' values, written on any thread
    const SharedFloat* color;
    const SharedFloat* mix;
    // Whether process runs its per-frame code in AVX's encoding: set where the processor has
    // AVX; both forms give the same samples (a test clears it to compare them).
    bool avxFrames;

private:
    void updateThreshold(float sensInForce);

    float gateSens;  // the Sens value the detector's threshold was computed from
    float waveColor; // the Color value waveScale was computed from (NaN: none yet)
    float waveScale; // table positions per cycle of the buzz
};
