// A batch of MIDI events as a host builds it, from the fuzzer's bytes.
#pragma once

#include "AEffect.h"
#include "FuzzInput.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <memory>
#include <vector>

// A batch of MIDI events as a host builds it: every event its own 32-byte record, the batch
// header with as many pointers as it claims events. The records lie in slots of one allocation
// kept from batch to batch, each followed by a gap of its own size that AddressSanitizer takes
// as unaddressable: a read past a record is caught as it would be past an allocation of its own
// (whose redzone is no larger), without thousands of allocations for a long batch.
class FuzzEventBatch {
public:
    FuzzEventBatch() = default;
    FuzzEventBatch(const FuzzEventBatch&) = delete;
    FuzzEventBatch& operator=(const FuzzEventBatch&) = delete;
    ~FuzzEventBatch() { ASAN_UNPOISON_MEMORY_REGION(slots.get(), capacity * kSlot); }

    // count: the number of events; once the input's bytes run out, the events decoded so far
    // repeat (a long batch of the same few controller moves, say).
    void decode(FuzzInput& in, int count)
    {
        const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
        reserve(n);
        std::size_t decoded = 0;
        for (std::size_t i = 0; i < n; ++i) {
            VstMidiEvent& event = record(i);
            event = VstMidiEvent();
            if (in.empty() && decoded > 0) {
                event = record(i % decoded);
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
        used = n;
        std::size_t pointers = n < 2 ? 2 : n;
        storage.assign((offsetof(VstEvents, events) + pointers * sizeof(VstEvent*)) / sizeof(VstIntPtr), 0);
        VstEvents* header = events();
        header->numEvents = static_cast<VstInt32>(n);
        // The declared array has two entries; the pointers run on past it in the same storage.
        VstEvent** list = header->events;
        for (std::size_t i = 0; i < n; ++i)
            list[i] = reinterpret_cast<VstEvent*>(&record(i));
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
        for (std::size_t i = 0; i < used && i < 16; ++i) {
            const VstMidiEvent& e = record(i);
            ZV_FUZZ_TRACE("  type %d size %d delta %d data %02x %02x %02x", static_cast<int>(e.type),
                          static_cast<int>(e.byteSize), static_cast<int>(e.deltaFrames),
                          static_cast<unsigned char>(e.midiData[0]), static_cast<unsigned char>(e.midiData[1]),
                          static_cast<unsigned char>(e.midiData[2]));
        }
    }

    VstEvents* events() { return reinterpret_cast<VstEvents*>(storage.data()); }

private:
    static constexpr std::size_t kSlot = 2 * sizeof(VstMidiEvent); // a record and its gap

    VstMidiEvent& record(std::size_t i) { return *reinterpret_cast<VstMidiEvent*>(slots.get() + i * kSlot); }

    // Room for count records; what the slots held before is not kept.
    void reserve(std::size_t count)
    {
        if (count <= capacity)
            return;
        ASAN_UNPOISON_MEMORY_REGION(slots.get(), capacity * kSlot);
        std::size_t grown = count > 2 * capacity ? count : 2 * capacity;
        slots.reset(new unsigned char[grown * kSlot]);
        capacity = grown;
        for (std::size_t i = 0; i < capacity; ++i)
            ASAN_POISON_MEMORY_REGION(slots.get() + i * kSlot + sizeof(VstMidiEvent), kSlot - sizeof(VstMidiEvent));
    }

    std::unique_ptr<unsigned char[]> slots; // new[] of bytes: aligned for any record
    std::size_t capacity = 0;               // records the slots hold
    std::size_t used = 0;                   // records in the batch
    std::vector<VstIntPtr> storage;         // the header, pointer-aligned
};
