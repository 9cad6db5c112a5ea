/*
 * Delivers stereo float blocks from one of two sources, and whether file is set decides which.
 * open() reads the format through libsndfile and keeps the handle until destruction, while
 * useSamples() takes over a mono buffer. read() advances through either source, and readError()
 * then tells a failure from a normal end.
 */
#include "SoundReader.h"

#include <algorithm>

SoundReader::~SoundReader()
{
    if (file != nullptr)
        sf_close(file);
}

bool SoundReader::open(const std::string& path, std::string& error)
{
    SF_INFO info = {};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With no handle to ask, a null argument fetches the reason for the failed open.
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1) {
        error = "cannot read " + path + ": it has no channels";
        return false;
    }
    rate = info.samplerate;
    channelCount = info.channels;
    frameCount = info.frames == SF_COUNT_MAX ? -1 : static_cast<long long>(info.frames);
    return true;
}

void SoundReader::useSamples(std::vector<float> mono, int sampleRate)
{
    memory = std::move(mono);
    memoryPosition = 0;
    rate = sampleRate;
    channelCount = 1;
    frameCount = static_cast<long long>(memory.size());
}

int SoundReader::read(float* left, float* right, int frames)
{
    if (file == nullptr) {
        // Clamped to what is left, so reading past the end returns 0.
        std::size_t n = std::min(static_cast<std::size_t>(frames), memory.size() - memoryPosition);
        std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(memoryPosition), n, left);
        std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(memoryPosition), n, right);
        memoryPosition += n;
        return static_cast<int>(n);
    }
    interleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channelCount));
    sf_count_t got = sf_readf_float(file, interleaved.data(), frames);
    // Zero or a negative count becomes 0 frames.
    int n = got > 0 ? static_cast<int>(got) : 0;
    const std::size_t stride = static_cast<std::size_t>(channelCount);
    for (int i = 0; i < n; ++i) {
        // With three channels, frame 2 starts at index 6: left takes sample 6, right takes 7, and
        // 8 is ignored.
        const float* frame = &interleaved[static_cast<std::size_t>(i) * stride];
        left[i] = frame[0];
        right[i] = channelCount > 1 ? frame[1] : frame[0];
    }
    return n;
}

std::string SoundReader::readError() const
{
    if (file == nullptr || sf_error(file) == SF_ERR_NO_ERROR)
        return std::string();
    return sf_strerror(file);
}
