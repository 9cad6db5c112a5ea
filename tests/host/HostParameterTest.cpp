// Parameters as a host sees them: values, names, display texts, clamping and steps.
#include "PluginTest.h"

#include <cmath>
#include <limits>

using Parameters = PluginTest;

// Bits are compared instead of values because Bal starts at 0x111e0e30, about 1.2e-28. A plain
// zero there would look the same in the display but fails this check.
TEST_F(Parameters, DefaultProgramValuesAfterConstruction)
{
    const float expected[7] = {0.5f, floatOf(0x111e0e30u), 0.0f, 0.0f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bitsOf(host.getParameter(i)), bitsOf(expected[i])) << "parameter " << i;
    EXPECT_EQ(host.dispatch(effGetProgram), 0);
    char name[64] = {0};
    host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Default");
}

TEST_F(Parameters, NamesLabelsAndDisplayTexts)
{
    const char* names[7] = {"Vol", "Bal", "Mod", "BndRng", "Sens", "Color", "Mix"};
    const char* displays[7] = {"0.500000", "0.000000", "0.000000", "0.000000", "0.500000", "0.500000", "1.000000"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(host.text(effGetParamName, i), names[i]);
        EXPECT_EQ(host.text(effGetParamLabel, i), "");
        EXPECT_EQ(host.text(effGetParamDisplay, i), displays[i]);
    }
}

TEST_F(Parameters, DisplayCutsDigitsInsteadOfRounding)
{
    // The nearest float to 0.82 is about 0.81999999, which rounding to six decimals would print as
    // 0.820000. Cutting gives 0.819999. 0.1f lies slightly above 0.1, so cutting leaves 0.100000.
    host.setParameter(5, 0.819999993f);
    EXPECT_EQ(host.text(effGetParamDisplay, 5), "0.819999");
    host.setParameter(6, 0.1f);
    EXPECT_EQ(host.text(effGetParamDisplay, 6), "0.100000");
}

TEST_F(Parameters, ValuesAreClampedAndRoundedToSteps)
{
    // With n steps the stored value is floor(given x (n - 1) + 0.5) / (n - 1). For Mod, 0.3 gives
    // 4 x 0.3 + 0.5 = 1.7, so step 1 and 0.25, while 0.124 gives 0.996 and stays at step 0. For
    // BndRng, 0.05 gives 12 x 0.05 + 0.5 = 1.1, so 1/12.
    struct Case {
        int index;
        float given;
        float stored;
    } cases[] = {
        {2, 0.3f, 0.25f},   // Mod: 5 steps
        {2, 0.125f, 0.25f}, // 4 x 0.125 + 0.5 reaches the next step exactly
        {2, 0.124f, 0.0f},
        {2, 0.9f, 1.0f},
        {3, 0.5f, 0.5f}, // BndRng: 13 steps, 6 of 12
        {3, 0.04f, 0.0f},
        {3, 0.05f, 1.0f / 12.0f},
        {4, 1.7f, 1.0f}, // Sens: continuous, clamped
        {4, -0.2f, 0.0f},
        {4, 0.3f, 0.3f},
        {0, std::numeric_limits<float>::infinity(), 1.0f},
        {0, -std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const Case& c : cases) {
        host.setParameter(c.index, c.given);
        EXPECT_FLOAT_EQ(host.getParameter(c.index), c.stored) << "parameter " << c.index << " given " << c.given;
    }
    host.setParameter(2, 0.3f);
    EXPECT_EQ(host.text(effGetParamDisplay, 2), "0.250000");
}

TEST_F(Parameters, IndicesOutsideTheTableDoNothing)
{
    std::vector<float> before;
    for (int i = 0; i < 7; ++i)
        before.push_back(host.getParameter(i));
    // 7 is the first index past the table. The lowest 32-bit value is written as a subtraction to
    // keep it an int, since the list needs one element type.
    for (VstInt32 index : {7, -1, 1000, -2147483647 - 1}) {
        host.setParameter(index, 0.77f);
        EXPECT_EQ(host.getParameter(index), 0.0f);
        EXPECT_EQ(host.text(effGetParamName, index), "");
        EXPECT_EQ(host.text(effGetParamDisplay, index), "");
        EXPECT_EQ(host.text(effGetParamLabel, index), "");
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(host.getParameter(i), before[i]);
}

TEST_F(Parameters, NotANumberKeepsTheValueInForce)
{
    // 0.7 differs from the default 0.5, so falling back to the default would not pass for keeping
    // the value.
    host.setParameter(4, 0.7f);
    host.setParameter(4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.7f);
    host.setParameter(2, std::nanf(""));
    EXPECT_FLOAT_EQ(host.getParameter(2), 0.0f);
}

TEST_F(Parameters, ChangesAreKeptInTheCurrentProgram)
{
    // Program 3 must still show 0.5, so the change belongs to program 0 alone. Going back to 0
    // then shows it was stored and not lost on the switch.
    host.setParameter(4, 0.8f);
    host.dispatch(effSetProgram, 0, 3);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.5f);
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.8f);
}

// Both changes come from the host, so neither may cause an audioMasterAutomate call, which would
// tell the host of its own action.
TEST_F(Parameters, HostChangesAreNotReportedBack)
{
    host.takeCalls();
    host.setParameter(4, 0.25f);
    host.dispatch(effSetProgram, 0, 1);
    EXPECT_TRUE(host.callsOf(audioMasterAutomate).empty());
}
