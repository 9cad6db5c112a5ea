// What the plug-in tells its host from the main thread (editor gestures and their values), kept
// for the thread that writes the host's output events: one writer, one reader, no locks.
#pragma once

#include <atomic>
#include <cstdint>

struct ClapEdit {
    enum Kind : std::uint16_t { kValue, kBegin, kEnd };
    Kind kind;
    std::uint32_t index;
    float value;
};

class ClapEditQueue {
public:
    // False when full: the host then misses that report, nothing else.
    bool push(const ClapEdit& edit)
    {
        unsigned w = writePos.load(std::memory_order_relaxed);
        unsigned next = (w + 1) % kCapacity;
        if (next == readPos.load(std::memory_order_acquire))
            return false;
        slots[w] = edit;
        writePos.store(next, std::memory_order_release);
        return true;
    }

    bool pop(ClapEdit* edit)
    {
        unsigned r = readPos.load(std::memory_order_relaxed);
        if (r == writePos.load(std::memory_order_acquire))
            return false;
        *edit = slots[r];
        readPos.store((r + 1) % kCapacity, std::memory_order_release);
        return true;
    }

    bool empty() const { return readPos.load(std::memory_order_acquire) == writePos.load(std::memory_order_acquire); }

private:
    static constexpr unsigned kCapacity = 1024;
    ClapEdit slots[kCapacity];
    std::atomic<unsigned> writePos{0};
    std::atomic<unsigned> readPos{0};
};
