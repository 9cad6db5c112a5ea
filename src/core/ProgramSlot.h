// One of the sixteen programs: a name and a stored value per parameter.
#pragma once

#include "ParamDescriptor.h"

struct ProgramSlot {
    float values[kParamCount];
    char name[24]; // at most 23 characters and the NUL
};
