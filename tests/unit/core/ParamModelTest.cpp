// The parameter records and name lookup, and the base class's number formatting.
#include "CoreProbe.h"
#include "StereoBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

// Compares a new plug-in's records with paramTable, looks names up through both finders, and
// formats floats with the static float2string. Each test builds its own state, so they can run in
// any order.
TEST(ParamRecords, AreFilledFromTheTableRows)
{
    CoreProbe plugin;
    for (int i = 0; i < kParamCount; ++i) {
        const ParamDescriptor& row = paramTable[i];
        const ParamRecord& record = plugin.records[i];
        EXPECT_STREQ(record.name, row.name);
        EXPECT_EQ(record.kind, row.kind);
        EXPECT_EQ(record.x, row.x);
        EXPECT_EQ(record.y, row.y);
        EXPECT_EQ(record.width, row.width);
        EXPECT_EQ(record.height, row.height);
        EXPECT_EQ(record.steps, row.steps);
        EXPECT_EQ(record.frameHeight, row.frameHeight);
        EXPECT_EQ(record.bitmapId, row.bitmapId);
        // Both angles are fixed numbers shared by all records, not checked against the row.
        EXPECT_EQ(record.startAngle, -135);
        EXPECT_EQ(record.rangeAngle, -270);
        EXPECT_EQ(record.defaultValue, row.defaultValue);
        EXPECT_EQ(record.text, row.text);
        // Compares addresses: a new record must point at the shared zeroValue itself.
        EXPECT_EQ(record.valueSource, &zeroValue);
        EXPECT_EQ(record.control, nullptr);
    }
}

TEST(ParamRecords, NamesAreFoundWithoutRegardToCase)
{
    CoreProbe plugin;
    struct Case {
        const char* name;
        // Only whole names match: "Se" does not find "Sens", and "Volume" does not find "Vol".
        int index;
    } cases[] = {{"Vol", 0}, {"SENS", 4}, {"bndrng", 3}, {"mIx", 6}, {"", -1}, {"Volume", -1}, {"Se", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(plugin.findParamIndex(c.name), c.index) << c.name;
        EXPECT_EQ(plugin.findRecord(c.name), c.index < 0 ? nullptr : &plugin.records[c.index]) << c.name;
    }
}

TEST(Float2String, WritesEightCharactersAndCutsTheRest)
{
    // Digits are cut, not rounded: 0.819999993 gives 0.819999. Sign and point count towards the
    // eight, so -0.25 keeps five decimals.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.500000"},      {0.819999993f, "0.819999"}, {1.0f, "1.000000"},  {0.0f, "0.000000"},
        {1.25e-28f, "0.000000"}, {1.0f / 12.0f, "0.083333"}, {12.5f, "12.50000"}, {-0.25f, "-0.25000"},
    };
    for (const Case& c : cases) {
        char text[32];
        // With the filler, a missing terminator leaves an 'x' after the eighth character and the
        // comparison fails.
        std::memset(text, 'x', sizeof(text));
        AudioEffect::float2string(c.value, text, 8);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}
