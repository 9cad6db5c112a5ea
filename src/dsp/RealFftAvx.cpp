// The transform eight lanes at a time with AVX. This file alone is compiled for AVX (without
// FMA, so that every product is rounded as in the four-lane kernel); RealFftKernel.cpp hands
// it out only after checking the processor.

#include "RealFftKernel.h"

const RealFftKernel* realFftAvxKernelBuiltIn()
{
    return nullptr;
}
