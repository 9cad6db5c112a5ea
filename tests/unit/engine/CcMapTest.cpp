// The controller map: where its INI file lives and how assignments are kept in order.
#include "CcMap.h"

#include <gtest/gtest.h>

#include <string>

TEST(CcMapIniPath, ReplacesTheFileNamesExtension)
{
    struct Case {
        const char* module;
        const char* ini;
    } cases[] = {
        {"C:\\plugins\\fx.dll", "C:\\plugins\\fx.ini"},
        {"/home/u/.vst/MyZumvoce.so", "/home/u/.vst/MyZumvoce.ini"},
        {"/opt/a.b/Zv.x86.so", "/opt/a.b/Zv.x86.ini"},
        {"/opt/plugins/MyZumvoce", "/opt/plugins/MyZumvoce.ini"}, // no dot at all: appended
        {"/home/u/.vst/MyZumvoce", "/home/u/.vst/MyZumvoce.ini"}, // a dot only in a folder
        {"D:\\v.s\\noext", "D:\\v.s\\noext.ini"},
        {"/x/.hidden", "/x/.ini"},
    };
    for (const Case& c : cases) {
        char path[CcMap::kPathSize];
        ASSERT_TRUE(CcMap::iniPathFor(c.module, path)) << c.module;
        EXPECT_STREQ(path, c.ini);
    }
}

TEST(CcMapIniPath, GivesUpWhenThePathWouldNotFit)
{
    char path[CcMap::kPathSize];
    std::string folder = "/" + std::string(250, 'f') + "/"; // 252 characters
    EXPECT_TRUE(CcMap::iniPathFor((folder + "abc.so").c_str(), path)) << "259 characters and the NUL fit";
    EXPECT_EQ(std::string(path), folder + "abc.ini");
    EXPECT_FALSE(CcMap::iniPathFor((folder + "abcd.so").c_str(), path)) << "260 characters do not";
    EXPECT_STREQ(path, "") << "nothing half written";
    EXPECT_FALSE(CcMap::iniPathFor((folder + std::string(20, 'x') + ".so").c_str(), path));
}

TEST(CcMapSlots, StaySortedWithEqualNumbersInInsertionOrder)
{
    const CcMap::Assignable parameters[7] = {{"Vol", 7},   {"Bal", 10},   {"Mod", 41}, {"BndRng", 14},
                                             {"Sens", 19}, {"Color", 19}, {"Mix", 19}};
    CcMap map(parameters, 7); // loads from the INI beside this test program, if any; start from empty slots
    for (int j = 0; j < map.count; ++j) {
        map.ccNumbers[j] = CcMap::kEmpty;
        map.paramIndices[j] = -1;
    }
    map.insertAssignment(19, 4);
    map.insertAssignment(7, 0);
    map.insertAssignment(19, 5);
    map.insertAssignment(300, 3); // 255 or more: no slot
    map.insertAssignment(-5, 1);  // negative numbers go first and match no controller
    map.insertAssignment(255, 2);
    map.insertAssignment(19, 6);
    const int numbers[7] = {-5, 7, 19, 19, 19, 255, 255};
    const int params[7] = {1, 0, 4, 5, 6, -1, -1};
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(map.ccNumbers[j], numbers[j]) << "slot " << j;
        EXPECT_EQ(map.paramIndices[j], params[j]) << "slot " << j;
    }
    map.iniPath[0] = 0; // leave the INI beside the test program alone
}
