// The audio path allocates nothing: every allocation of this program is counted while blocks run.
#include "CoreProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(AudioPath, AllocatesNothingAfterTheFirstBlock)
{
    CoreProbe plugin;
    const int block = 512;
    std::vector<float> in(block), out0(block), out1(block);
    auto render = [&](int round) {
        for (int i = 0; i < block; ++i)
            in[i] = 0.3f * std::sin(2.0f * 3.14159265f * 200.0f * static_cast<float>(round * block + i) / 44100.0f);
        plugin.renderBlock(block, in.data(), in.data(), out0.data(), out1.data());
    };
    render(0);
    counting = true;
    int* volatile probe = new int(1); // the counter itself sees allocations
    delete probe;
    ASSERT_EQ(allocations.exchange(0), 1);
    for (int round = 1; round < 200; ++round) {
        render(round);
        if (round % 10 == 0)
            plugin.setParameter(4, 0.01f * static_cast<float>(round % 100)); // as a MIDI controller would
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(out0[block - 1], 0.0f) << "the blocks did real work";
}
