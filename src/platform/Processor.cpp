// Processor level and floating-point mode: the same code on every x86 target.
#include "Platform.h"

#include <cpuid.h>
#include <xmmintrin.h>

namespace platform {

int processorSseLevel()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid fails when the identification instruction is missing (the ID flag
    // cannot be toggled on an old 32-bit processor).
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    int level = 0;
    if (edx & (1u << 25))
        level = 1;
    if (edx & (1u << 26))
        level = 2;
    if (ecx & 1u)
        level = 3;
    return level;
}

void setFlushToZero(bool denormalsAreZero)
{
    unsigned mode = _mm_getcsr() | 0x8000u;
    if (denormalsAreZero)
        mode |= 0x40u;
    _mm_setcsr(mode);
}

} // namespace platform
