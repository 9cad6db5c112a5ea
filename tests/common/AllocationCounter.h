#pragma once

// Counts the blocks handed out by the global operator new of the test program, for tests that
// check that an operation allocates nothing or frees what it allocated; it can also make an
// allocation fail. Link AllocationCounter.cpp into the test program to replace operator new
// (the plain and the aligned forms).
// (A Windows DLL carries its own allocator: allocations inside it are not seen there.)
class AllocationCounter {
public:
    // Calls of operator new so far, on any thread.
    static long allocations();
    // Calls of operator new so far on the calling thread.
    static long allocationsOnThisThread();
    // Blocks from operator new not yet given back.
    static long live();
    // Their bytes, as the allocator holds them (usable size, at least what was asked for).
    static long liveBytes();
    // The next `count` allocations succeed and the one after throws std::bad_alloc;
    // a negative count switches failing off.
    static void failAfter(long count);
};
