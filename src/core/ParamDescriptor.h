// One row of the static parameter table: everything about a parameter, its editor control included.
#pragma once

struct ParamDescriptor {
    int kind; // editor control: 6 picture-strip knob, 2 vertical slider
    int x, y;
    int width, height;
    const char* name; // also the key in chunk text and in the INI file
    int startAngle;   // degrees
    int rangeAngle;   // degrees
    float defaultValue;
    int defaultCc; // MIDI controller when the INI file names none
    int bitmapId;  // PNG resource id, 0 for none
    int handleBitmapId;
    int steps; // discrete values; 0 for continuous
    int frameHeight;
    int offsetX, offsetY;
    const char* text; // carried, never shown
};

constexpr int kParamCount = 7;

// The parameters in index order: Vol, Bal, Mod, BndRng, Sens, Color, Mix.
extern const ParamDescriptor paramTable[kParamCount];
