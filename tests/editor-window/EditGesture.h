// What the host hears of one drag: begin edit, automated changes, end edit, all of one parameter.
#pragma once

#include "TestHost.h"

#include <gtest/gtest.h>

#include <vector>

// The edit messages among the calls, in order.
inline std::vector<HostCall> editsAmong(const std::vector<HostCall>& calls)
{
    std::vector<HostCall> edits;
    for (const HostCall& call : calls)
        if (call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate
            || call.opcode == audioMasterEndEdit)
            edits.push_back(call);
    return edits;
}

// One gesture on parameter index; with rising, each automated value is at least the one before.
inline void expectOneGesture(const std::vector<HostCall>& edits, VstInt32 index, bool rising)
{
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(edits[i].index, index);
        if (i > 0 && i + 1 < edits.size()) {
            EXPECT_EQ(edits[i].opcode, audioMasterAutomate);
            if (rising && i > 1) {
                EXPECT_GE(edits[i].opt, edits[i - 1].opt);
            }
        }
    }
}
