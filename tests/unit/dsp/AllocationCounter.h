#pragma once

// Counts the blocks handed out by the global operator new of the test program, for tests that
// check that an operation allocates nothing or frees what it allocated; it can also make an
// allocation fail.
class AllocationCounter {
public:
    // Calls of operator new so far.
    static long allocations();
    // Blocks from operator new not yet given back.
    static long live();
    // The next `count` allocations succeed and the one after throws std::bad_alloc;
    // a negative count switches failing off.
    static void failAfter(long count);
};
