// Which MIDI controller moves which parameter. Read from the INI file beside the plug-in's own
// binary when the map is built, written back (in normal form) when it is destroyed.
#pragma once

class CcMap {
public:
    static constexpr int kEmpty = 255; // controller number of an empty slot
    static constexpr int kPathSize = 260;

    // What the map knows of a parameter: its name, the key in the INI file, and its controller
    // when the file names none.
    struct Assignable {
        const char* name;
        int defaultCc;
    };

    // Loads the assignments of `count` parameters, in index order. The names must outlive the map.
    CcMap(const Assignable* parameters, int count);
    ~CcMap(); // saves them
    CcMap(const CcMap&) = delete;
    CcMap& operator=(const CcMap&) = delete;

    // Gives parameter `param` the controller `controller`, keeping the slots sorted by controller
    // number (equal numbers in insertion order). A number of 255 or more gets no slot.
    void insertAssignment(int controller, int param);

    // The INI path for a binary at modulePath: the file name's extension replaced by ".ini" (or
    // ".ini" appended when the name has none). False when the result does not fit kPathSize.
    static bool iniPathFor(const char* modulePath, char* iniPath);

    char iniPath[kPathSize]; // empty when there is no usable file
    Assignable* parameters;
    int count;
    int* ccNumbers;    // ascending; kEmpty marks an empty slot
    int* paramIndices; // -1 for an empty slot
};
