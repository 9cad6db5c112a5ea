// A batch of MIDI events as a host builds it, from the fuzzer's bytes.
#pragma once

#include "AEffect.h"
#include "FuzzInput.h"

#include <cstddef>
#include <memory>
#include <vector>

// A batch of MIDI events as a host builds it: every event its own 32-byte record, the batch
// header with as many pointers as it claims events.
class FuzzEventBatch {
public:
    // count: the number of events; once the input's bytes run out, the events decoded so far
    // repeat (a long batch of the same few controller moves, say).
    void decode(FuzzInput& in, int count)
    {
        records.clear();
        std::size_t decoded = 0;
        for (int i = 0; i < count; ++i) {
            // Each event in an allocation of its own, so that a read past one is caught.
            records.emplace_back(new VstMidiEvent());
            VstMidiEvent& event = *records.back();
            if (in.empty() && decoded > 0) {
                event = *records[static_cast<std::size_t>(i) % decoded];
                continue;
            }
            ++decoded;
            unsigned shape = in.u8();
            // Mostly MIDI events (type 1), controllers among them, but any type and size.
            event.type = (shape & 0x80) ? in.i32() : kVstMidiType;
            event.byteSize = (shape & 0x40) ? in.i32() : static_cast<VstInt32>(sizeof(VstMidiEvent));
            switch (shape & 3) {
            case 0:
                event.deltaFrames = in.u16() % 4096;
                break;
            case 1:
                event.deltaFrames = -static_cast<VstInt32>(in.u16());
                break;
            default:
                event.deltaFrames = in.i32();
                break;
            }
            event.flags = in.u8();
            if (shape & 0x20) {
                event.noteLength = in.i32();
                event.noteOffset = in.i32();
            }
            event.midiData[0] = static_cast<char>((shape & 0x10) ? 0xB0 | (in.u8() & 0x0F) : in.u8());
            event.midiData[1] = static_cast<char>(in.u8());
            event.midiData[2] = static_cast<char>(in.u8());
            event.midiData[3] = static_cast<char>(in.u8());
            event.detune = static_cast<char>(in.u8());
        }
        std::size_t pointers = records.size() < 2 ? 2 : records.size();
        storage.assign((offsetof(VstEvents, events) + pointers * sizeof(VstEvent*)) / sizeof(VstIntPtr), 0);
        VstEvents* header = events();
        header->numEvents = static_cast<VstInt32>(records.size());
        // The declared array has two entries; the pointers run on past it in the same storage.
        VstEvent** slots = header->events;
        for (std::size_t i = 0; i < records.size(); ++i)
            slots[i] = reinterpret_cast<VstEvent*>(records[i].get());
    }

    // A count that claims fewer events than the pointers hold (a negative one, say).
    void setClaimedCount(VstInt32 count)
    {
        if (count <= events()->numEvents)
            events()->numEvents = count;
    }

    void trace()
    {
        VstEvents* header = events();
        ZV_FUZZ_TRACE("effProcessEvents: %d events", static_cast<int>(header->numEvents));
        for (std::size_t i = 0; i < records.size() && i < 16; ++i) {
            const VstMidiEvent& e = *records[i];
            ZV_FUZZ_TRACE("  type %d size %d delta %d data %02x %02x %02x", static_cast<int>(e.type),
                          static_cast<int>(e.byteSize), static_cast<int>(e.deltaFrames),
                          static_cast<unsigned char>(e.midiData[0]), static_cast<unsigned char>(e.midiData[1]),
                          static_cast<unsigned char>(e.midiData[2]));
        }
    }

    VstEvents* events() { return reinterpret_cast<VstEvents*>(storage.data()); }

private:
    std::vector<std::unique_ptr<VstMidiEvent>> records;
    std::vector<VstIntPtr> storage; // the header, pointer-aligned
};
