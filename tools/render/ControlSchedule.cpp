/*
 * Turns control changes given in seconds into MIDI events for consecutive audio blocks. The
 * constructor converts times to frames and sorts them once. After that, eventsFor() only moves the
 * cursor next forward, so each entry is handed out at most once. The list it returns points into
 * the midi and list members, which the next call that finds events overwrites.
 */
#include "ControlSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

ControlSchedule::ControlSchedule(const std::vector<ControlChange>& changes, double sampleRate)
{
    // Times round to the nearest frame: 1.5 s at 44100 Hz becomes frame 66150.
    for (const ControlChange& change : changes)
        scheduled.push_back(
            Entry{static_cast<long long>(std::llround(change.seconds * sampleRate)), change.controller, change.value});
    std::stable_sort(scheduled.begin(), scheduled.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
}

VstEvents* ControlSchedule::eventsFor(long long start, int frames)
{
    // An entry before `start` (a block was skipped) is late but still sent, at offset 0.
    std::size_t end = next;
    // The block's end is exclusive: with start 512 and 512 frames, an entry at frame 1024 waits
    // for the next block.
    while (end < scheduled.size() && scheduled[end].frame < start + frames)
        ++end;
    if (end == next)
        return nullptr;
    std::size_t count = end - next;
    midi.assign(count, VstMidiEvent());
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& entry = scheduled[next + i];
        VstMidiEvent& event = midi[i];
        std::memset(&event, 0, sizeof(event));
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = static_cast<VstInt32>(std::max(0LL, entry.frame - start));
        event.midiData[0] = static_cast<char>(0xB0); // control change, channel 1
        event.midiData[1] = static_cast<char>(entry.controller);
        event.midiData[2] = static_cast<char>(entry.value);
    }
    next = end;
    std::size_t bytes = offsetof(VstEvents, events) + count * sizeof(VstEvent*);
    // Rounded up to whole VstIntPtr elements, which also align the header and its pointers.
    list.assign((bytes + sizeof(VstIntPtr) - 1) / sizeof(VstIntPtr), 0);
    VstEvents* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = static_cast<VstInt32>(count);
    events->reserved = 0;
    // The list is longer than the two entries the record declares.
    VstEvent** pointers = reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(events) + offsetof(VstEvents, events));
    for (std::size_t i = 0; i < count; ++i)
        pointers[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    return events;
}

std::vector<ControlSchedule::Entry> ControlSchedule::from(long long frame) const
{
    std::vector<Entry> late;
    for (const Entry& entry : scheduled)
        if (entry.frame >= frame)
            late.push_back(entry);
    return late;
}
