// The detector's gate follows the Sens value in force. Two threads that change Sens at once
// may store their values in the other order than they compute their gates: the value that
// stays must be the one the gate is computed from.
#include "CoreProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> renderHum(CoreProbe& plugin, int seconds)
{
    const int block = 441;
    std::vector<float> in(block), out0(block), out1(block), all;
    for (int round = 0; round < seconds * 100; ++round) {
        for (int i = 0; i < block; ++i) {
            const float t = static_cast<float>(round * block + i) / 44100.0f;
            in[i] = 0.03f * std::sin(2.0f * 3.14159265f * 180.0f * t);
        }
        plugin.renderBlock(block, in.data(), in.data(), out0.data(), out1.data());
        all.insert(all.end(), out0.begin(), out0.end());
    }
    return all;
}

TEST(Gate, FollowsTheSensValueInForceWhoeverComputedItLast)
{
    // The hum (RMS 0.02) opens the gate at Sens 1 (RMS above 0.0001), not at Sens 0 (above 0.1).
    CoreProbe raced, plain;
    raced.setParameter(6, 1.0f); // Mix: the buzz alone
    plain.setParameter(6, 1.0f);
    raced.setParameter(4, 1.0f);   // one thread's change computes the gate of Sens 1,
    raced.records[4].value = 0.0f; // then another thread's Sens 0 lands after it
    plain.setParameter(4, 0.0f);

    const std::vector<float> racedOut = renderHum(raced, 2);
    const std::vector<float> plainOut = renderHum(plain, 2);
    ASSERT_EQ(racedOut.size(), plainOut.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < racedOut.size(); ++i)
        if (racedOut[i] != plainOut[i])
            ++differing;
    EXPECT_EQ(differing, 0u) << "the gate of Sens 0 is in force";
    EXPECT_LT(std::fabs(racedOut.back()), 1e-6f) << "the gate stays shut: no buzz";

    // The other way round the gate opens and the buzz follows the hum.
    raced.records[4].value = 1.0f;
    const std::vector<float> opened = renderHum(raced, 2);
    double energy = 0;
    for (std::size_t i = opened.size() / 2; i < opened.size(); ++i)
        energy += opened[i] * opened[i];
    EXPECT_GT(std::sqrt(energy / static_cast<double>(opened.size() / 2)), 1e-3);
}

} // namespace
