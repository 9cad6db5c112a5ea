#include "ParamDescriptor.h"
#include "PluginInfo.h"

// kind, x, y, width, height, name, startAngle, rangeAngle, defaultValue, defaultCc,
// bitmapId, handleBitmapId, steps, frameHeight, offsetX, offsetY, text
const ParamDescriptor paramTable[kParamCount] = {
    {6, 0, 0, 0, 0, "Vol", -135, -270, 0.5f, 7, 0, 0, 0, 60, 0, 0, nullptr},
    {6, 0, 0, 0, 0, "Bal", -135, -270, 0.5f, 10, 0, 0, 0, 60, 0, 0, "P"},
    {2, 0, 0, 0, 0, "Mod", -135, -270, 1.0f, 41, 0, 0, 5, 16, 0, 0,
     "S5,[Source1],[Source2],[Source3],[Source4],[Soucr]"},
    {6, 0, 0, 0, 0, "BndRng", -135, -270, 1.0f, 14, 0, 0, 13, 60, 0, 0, "S13,0,1,2,3,4,5,6,7,8,9,10,11,12"},
    {6, 32, 48, 40, 40, "Sens", -135, -270, 0.5f, 19, info::kKnobId, 0, 0, 40, 0, 0, nullptr},
    {6, 96, 48, 40, 40, "Color", -135, -270, 0.5f, 19, info::kKnobId, 0, 0, 40, 0, 0, nullptr},
    {6, 184, 48, 40, 40, "Mix", -135, -270, 0.5f, 19, info::kKnobId, 0, 0, 40, 0, 0, nullptr},
};
