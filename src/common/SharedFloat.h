// A float that one thread writes while others read it: a parameter's value, a program's stored
// value. Loads and stores are relaxed atomic operations (plain moves on x86), so a reader sees
// either the old or the new value whole; nothing is ordered around them.
#pragma once

#include <atomic>

class SharedFloat {
public:
    constexpr SharedFloat(float initial = 0.0f) : value(initial) {}
    SharedFloat(const SharedFloat& other) : value(other.load()) {}
    SharedFloat& operator=(const SharedFloat& other)
    {
        store(other.load());
        return *this;
    }
    SharedFloat& operator=(float newValue)
    {
        store(newValue);
        return *this;
    }
    operator float() const { return load(); }

    float load() const { return value.load(std::memory_order_relaxed); }
    void store(float newValue) { value.store(newValue, std::memory_order_relaxed); }

private:
    std::atomic<float> value;
};

static_assert(sizeof(SharedFloat) == sizeof(float), "a SharedFloat is one float");
static_assert(std::atomic<float>::is_always_lock_free, "a float is read and written whole");
