// The MIDI control changes of a rendering, stamped with frames and handed out per block as the
// VstEvents list a host sends before processing that block.
#pragma once

#include "AEffect.h"
#include "CommandLine.h"

#include <vector>

class ControlSchedule {
public:
    struct Entry {
        long long frame;
        int controller;
        int value;
    };

    // In time order; changes at the same time keep the order they were given in.
    ControlSchedule(const std::vector<ControlChange>& changes, double sampleRate);

    // The events due in the frames [start, start + frames), deltaFrames counted from start, or
    // null when none are. Valid until the next call. Blocks must come in order.
    VstEvents* eventsFor(long long start, int frames);
    // The entries at or after the given frame: they are never delivered.
    std::vector<Entry> from(long long frame) const;
    const std::vector<Entry>& entries() const { return scheduled; }

private:
    std::vector<Entry> scheduled;
    std::size_t next = 0;
    std::vector<VstMidiEvent> midi;
    std::vector<VstIntPtr> list; // a VstEvents header with as many pointers as there are events
};
