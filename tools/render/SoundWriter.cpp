#include "SoundWriter.h"

#include <cstdio>

SoundWriter::~SoundWriter()
{
    discard();
}

bool SoundWriter::open(const std::string& path, int sampleRate, int channels, bool pcm16, std::string& error)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    // Float goes into the extensible header, which other tools (sox) expect for a non-PCM format.
    info.format = pcm16 ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    filePath = path;
    channelCount = channels;
    // The PEAK chunk holds the time of writing: without it, the same rendering is the same file.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Out-of-range samples clip instead of wrapping round in the integer format.
    if (pcm16)
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool SoundWriter::write(const float* const* channels, int frames, std::string& error)
{
    const std::size_t stride = static_cast<std::size_t>(channelCount);
    interleaved.resize(static_cast<std::size_t>(frames) * stride);
    for (int i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < stride; ++c)
            interleaved[static_cast<std::size_t>(i) * stride + c] = channels[c][i];
    if (sf_writef_float(file, interleaved.data(), frames) != frames) {
        error = "cannot write " + filePath + ": " + sf_strerror(file);
        return false;
    }
    return true;
}

bool SoundWriter::close(std::string& error)
{
    if (file == nullptr)
        return true;
    sf_write_sync(file);
    int result = sf_close(file);
    file = nullptr;
    if (result != 0) {
        error = "cannot write " + filePath + ": " + sf_error_number(result);
        std::remove(filePath.c_str());
        return false;
    }
    return true;
}

void SoundWriter::discard()
{
    if (file == nullptr)
        return;
    sf_close(file);
    file = nullptr;
    std::remove(filePath.c_str());
}
