#include "MidiEventQueue.h"

#include <cstring>

namespace {
// A host that never sends events would run the clock past any event time; it stops here.
constexpr VstInt32 kClockLimit = 1 << 30;
} // namespace

MidiEventQueue::MidiEventQueue() : readIndex(0), writeIndex(0), eventClock(0)
{}

void MidiEventQueue::takeBatch(const VstEvents* batch)
{
    eventClock = 0;
    readIndex = writeIndex = 0;
    if (batch == nullptr)
        return;
    // The list is declared with two entries and holds numEvents: index it through a pointer.
    VstEvent* const* list = batch->events;
    for (VstInt32 i = 0; i < batch->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        if (writeIndex == kSize)
            break;
        std::memcpy(&events[writeIndex], event, sizeof(VstMidiEvent));
        ++writeIndex;
    }
}

void MidiEventQueue::advance(int frames)
{
    if (eventClock < kClockLimit)
        eventClock += frames;
}

const VstMidiEvent* MidiEventQueue::release(VstInt32 frame)
{
    if (readIndex == writeIndex || frame < events[readIndex].deltaFrames)
        return nullptr;
    return &events[readIndex++];
}
