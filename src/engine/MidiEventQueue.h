// The MIDI events of the host's last batch, released in order as the block loop's clock passes
// their frames. One batch of kSize events is kept; a new batch first makes the events the last
// one left due, whatever their frames (the caller releases them with kAnyFrame).
#pragma once

#include "AEffect.h"

class MidiEventQueue {
public:
    static constexpr int kSize = 600;
    // A frame every event is due by.
    static constexpr VstInt32 kAnyFrame = 0x7FFFFFFF;

    MidiEventQueue();

    // Starts a new batch at frame 0 with the MIDI events of `events` (null: an empty batch);
    // other event types are skipped, events beyond kSize dropped.
    void takeBatch(const VstEvents* events);
    // The block loop's clock advances by the frames just rendered.
    void advance(int frames);
    // The next event due by `frame`, taken from the queue; null when none is.
    const VstMidiEvent* release(VstInt32 frame);

    // Frames rendered since the batch began.
    VstInt32 clock() const { return eventClock; }

private:
    VstMidiEvent events[kSize];
    int readIndex;
    int writeIndex;
    VstInt32 eventClock;
};
