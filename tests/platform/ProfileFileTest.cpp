// ProfileFile keeps what it read of its text between reads: every read after an edit must see
// the text as edited, in the edited section and in the others, and a refused or unchanged write
// must leave the reads as they were.
#include "posix/ProfileFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfileFileTest, ReadsAfterEachEditSeeTheEditedText)
{
    ProfileFile file("[a]\nx=1\ny=2\n[B]\nx=3\n[a]\nz=9\n");
    EXPECT_EQ(file.getInt("a", "x", -1), 1);
    EXPECT_EQ(file.getInt("b", "X", -1), 3);
    EXPECT_EQ(file.getInt("a", "z", -1), -1) << "only the first section of a name counts";

    struct Step {
        const char *section, *key, *value;
        ProfileFile::Edit edit;
    } steps[] = {
        {"a", "x", "7", ProfileFile::Edit::Changed},        // a value replaced in place
        {"A", " X ", "7", ProfileFile::Edit::Unchanged},    // the same value again
        {"a", "w", "5", ProfileFile::Edit::Changed},        // a key added to a section
        {"c", "v", "0x10", ProfileFile::Edit::Changed},     // a section added at the end
        {"a", "k=", "1", ProfileFile::Edit::Refused},       // refused: changes nothing
        {"", "top", "4", ProfileFile::Edit::Changed},       // the section before any header
        {"b", "x", "12345678", ProfileFile::Edit::Changed}, // a longer value moves what follows
    };
    for (const Step& step : steps)
        EXPECT_EQ(file.setString(step.section, step.key, step.value), step.edit) << step.key << "=" << step.value;

    struct Read {
        const char *section, *key;
        int value;
    } reads[] = {{"a", "x", 7},        {"a", "y", 2},  {"a", "w", 5},  {"c", "v", 16}, {"", "top", 4},
                 {"b", "x", 12345678}, {"a", "z", -1}, {"a", "k", -1}, {"c", "w", -1}};
    for (const Read& read : reads)
        EXPECT_EQ(file.getInt(read.section, read.key, -1), read.value) << "[" << read.section << "] " << read.key;
    EXPECT_EQ(file.text(), "top=4\n[a]\nx=7\ny=2\nw=5\n[B]\nx=12345678\n[a]\nz=9\n[c]\nv=0x10\n");
}

// A NUL byte ends a value where it is, blanks before it included; the same value written reads
// without them, so the write is a change. (Found by the INI fuzz target.)
TEST(ProfileFileTest, AValueEndedByANulIsReplacedByTheSameTextWritten)
{
    ProfileFile file(std::string("[s]\nk=\"12\"\t\0x\n", 14));
    EXPECT_EQ(file.getInt("s", "k", -1), 0) << "the quote does not close the value";
    EXPECT_EQ(file.setString("s", "k", "\"12\"\t"), ProfileFile::Edit::Changed);
    EXPECT_EQ(file.text(), "[s]\nk=\"12\"\t\n");
    EXPECT_EQ(file.getInt("s", "k", -1), 12);
    EXPECT_EQ(file.setString("s", "k", "\"12\"\t"), ProfileFile::Edit::Unchanged);
    EXPECT_EQ(file.setString("s", "k", "\"12\""), ProfileFile::Edit::Unchanged) << "reads the same";
}

} // namespace
