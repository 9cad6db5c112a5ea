// Texts between the plug-in's 8-bit strings and VST 3's 16-bit ones.
#pragma once

#include "Vst3Interfaces.h"

#include <cstddef>

namespace vst3text {

// Copies an 8-bit text into a 16-bit one of `size` units, always ending it.
inline void copy(char16_t* destination, const char* source, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 1 < size && source[i] != 0; ++i)
        destination[i] = static_cast<unsigned char>(source[i]);
    destination[i] = 0;
}

// Copies a 16-bit text into an 8-bit one of `size` bytes; units above 255 become '?'.
inline void copy(char* destination, const char16_t* source, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 1 < size && source[i] != 0; ++i)
        destination[i] = source[i] < 256 ? static_cast<char>(source[i]) : '?';
    destination[i] = 0;
}

inline void copy(char* destination, const char* source, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 1 < size && source[i] != 0; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

} // namespace vst3text
