// A WAV file written block by block with libsndfile: 32-bit float or 16-bit PCM. A file that
// fails part way is removed rather than left half written.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

class SoundWriter {
public:
    SoundWriter() = default;
    ~SoundWriter(); // removes a file that was not closed
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // False with the path and libsndfile's reason.
    bool open(const std::string& path, int sampleRate, int channels, bool pcm16, std::string& error);
    // `channels` pointers to `frames` samples each.
    bool write(const float* const* channels, int frames, std::string& error);
    bool close(std::string& error);
    void discard();

private:
    SNDFILE* file = nullptr;
    std::string filePath;
    int channelCount = 0;
    std::vector<float> interleaved;
};
