// The MIDI event queue alone: one batch of 600 MIDI events, released in order as the clock passes
// their frames, with what a batch left due at once when the next one comes.
#include "MidiEventQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A host batch of events at the given frames; each event's first data byte is its position.
class Batch {
public:
    explicit Batch(const std::vector<VstInt32>& frames) : midi(frames.size())
    {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            midi[i].type = kVstMidiType;
            midi[i].byteSize = sizeof(VstMidiEvent);
            midi[i].deltaFrames = frames[i];
            midi[i].midiData[1] = static_cast<char>(i & 0x7F);
            midi[i].midiData[2] = static_cast<char>(i >> 7);
            pointers.push_back(reinterpret_cast<VstEvent*>(&midi[i]));
        }
        storage.resize(sizeof(VstEvents) + pointers.size() * sizeof(VstEvent*));
        VstEvents* events = list();
        events->numEvents = static_cast<VstInt32>(pointers.size());
        VstEvent** slots = events->events;
        for (std::size_t i = 0; i < pointers.size(); ++i)
            slots[i] = pointers[i];
    }
    VstEvents* list() { return reinterpret_cast<VstEvents*>(storage.data()); }
    std::vector<VstMidiEvent> midi;

private:
    std::vector<VstEvent*> pointers;
    std::vector<unsigned char> storage;
};

int positionOf(const VstMidiEvent* event)
{
    return event->midiData[1] | (event->midiData[2] << 7);
}

// Positions of the events due by `frame`, in release order.
std::vector<int> releaseBy(MidiEventQueue& queue, VstInt32 frame)
{
    std::vector<int> released;
    while (const VstMidiEvent* event = queue.release(frame))
        released.push_back(positionOf(event));
    return released;
}

} // namespace

TEST(MidiEventQueue, ReleasesInArrivalOrderOnceTheClockPassesTheirFrame)
{
    MidiEventQueue queue;
    Batch batch({0, 10, 10, 5, 40});
    queue.takeBatch(batch.list());
    EXPECT_EQ(releaseBy(queue, queue.clock()), std::vector<int>{0}) << "frame 0 is due at once";
    queue.advance(9);
    EXPECT_TRUE(releaseBy(queue, queue.clock()).empty());
    queue.advance(1);
    // The event at frame 5 waits behind the later ones that came before it.
    EXPECT_EQ(releaseBy(queue, queue.clock()), (std::vector<int>{1, 2, 3}));
    queue.advance(100);
    EXPECT_EQ(releaseBy(queue, queue.clock()), std::vector<int>{4});
    EXPECT_EQ(queue.clock(), 110);
}

TEST(MidiEventQueue, KeepsTheFirst600MidiEventsOfABatchAndSkipsOtherTypes)
{
    MidiEventQueue queue;
    Batch batch(std::vector<VstInt32>(602, 0));
    batch.midi[1].type = kVstMidiType + 5; // not MIDI: skipped, and takes no place
    queue.takeBatch(batch.list());
    std::vector<int> released = releaseBy(queue, MidiEventQueue::kAnyFrame);
    ASSERT_EQ(released.size(), 600u);
    EXPECT_EQ(released.front(), 0);
    EXPECT_EQ(released[1], 2);
    EXPECT_EQ(released.back(), 600);
}

TEST(MidiEventQueue, ANewBatchStartsAtFrameZeroAndLeftoversAreDueAtAnyFrame)
{
    MidiEventQueue queue;
    Batch first({5, 0x7FFFFFFF});
    queue.takeBatch(first.list());
    queue.advance(3);
    EXPECT_TRUE(releaseBy(queue, queue.clock()).empty());
    EXPECT_EQ(releaseBy(queue, MidiEventQueue::kAnyFrame), (std::vector<int>{0, 1})) << "even the latest frame";
    queue.takeBatch(nullptr);
    EXPECT_EQ(queue.clock(), 0);
    EXPECT_TRUE(releaseBy(queue, MidiEventQueue::kAnyFrame).empty());
}
