// One of the sixteen programs: a name and a stored value per parameter.
#pragma once

#include "ParamDescriptor.h"
#include "SharedFloat.h"

struct ProgramSlot {
    SharedFloat values[kParamCount]; // written by setParameter on any thread
    char name[24];                   // at most 23 characters and the NUL
};
