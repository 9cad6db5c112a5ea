// The renderer's input as two channels, block by block: a sound file read with libsndfile, or
// samples already in memory (the built-in phrase).
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

class SoundReader {
public:
    SoundReader() = default;
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // False with the path and libsndfile's reason.
    bool open(const std::string& path, std::string& error);
    void useSamples(std::vector<float> mono, int sampleRate);

    int sampleRate() const { return rate; }
    int channels() const { return channelCount; }
    long long frames() const { return frameCount; } // -1 when the file does not say

    // Up to `frames` frames; mono goes to both sides, of more channels the first two are taken.
    // Returns the frames read: fewer only at the end of the input or on a read error.
    int read(float* left, float* right, int frames);
    // A read error's text, empty when the input simply ended.
    std::string readError() const;

private:
    SNDFILE* file = nullptr;
    int rate = 0;
    int channelCount = 0;
    long long frameCount = 0;
    std::vector<float> interleaved;
    std::vector<float> memory;
    std::size_t memoryPosition = 0;
};
