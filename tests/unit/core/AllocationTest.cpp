// The audio path allocates nothing: every allocation of this program is counted while blocks run.
#include "AllocationCounter.h"
#include "CoreProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
    const long before = AllocationCounter::allocations();
    for (int round = 1; round < 200; ++round) {
        render(round);
        if (round % 10 == 0)
            plugin.setParameter(4, 0.01f * static_cast<float>(round % 100)); // as a MIDI controller would
    }
    EXPECT_EQ(AllocationCounter::allocations(), before);
    EXPECT_NE(out0[block - 1], 0.0f) << "the blocks did real work";
}
