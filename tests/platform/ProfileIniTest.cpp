// One table of INI cases for platform::getProfileInt and platform::writeProfileString. The same
// program runs natively against our own reader and writer and under wine against the Windows
// functions, so the two cannot drift apart. Where they differ on purpose, a case also says what
// Windows gives.
//
// The Windows functions write CR LF line endings and rewrite the whole file: under Windows, files
// are compared with CR LF read as LF. Natively they are compared byte for byte.
#include "Platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const bool kWindows = true;
int processId()
{
    return _getpid();
}
#else
const bool kWindows = false;
int processId()
{
    return static_cast<int>(getpid());
}
#endif

// Our reader's limit; larger files are refused whole.
const std::size_t kOwnSizeLimit = 4u << 20;

// Text with NUL bytes in it.
std::string operator""_b(const char* text, std::size_t size)
{
    return std::string(text, size);
}

std::string withValue(const std::string& value)
{
    return "[s]\nk=" + value + "\n";
}

// Text of single-byte characters as a UTF-16 file with its byte-order mark, as Notepad saves
// "Unicode" (little-endian) and "Unicode big endian".
std::string utf16(const std::string& text, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (char c : text) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

std::string readBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeBytes(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string comparable(std::string text)
{
    if (!kWindows)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// A folder of its own for each test, so that tests running side by side never share a file.
class IniFolder {
public:
    IniFolder()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        folder = fs::temp_directory_path() / ("zv-profile-" + std::to_string(processId())) / name;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
    }
    ~IniFolder()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::remove(folder.parent_path(), ignored); // only when empty
    }
    fs::path file() const { return folder / "test.ini"; }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder;
};

int readInt(const char* section, const char* key, int defaultValue, const fs::path& path)
{
    return platform::getProfileInt(section, key, defaultValue, path.string().c_str());
}

bool write(const char* section, const char* key, const char* value, const fs::path& path)
{
    return platform::writeProfileString(section, key, value, path.string().c_str());
}

// ---------------------------------------------------------------------------------------------
// Reading: file content, the call, the answer. Section "s", key "k" and default 77 unless named.

struct ReadCase {
    const char* name;
    std::optional<std::string> file; // none: no file at all
    int expected;
    const char* section = "s";
    const char* key = "k";
    int defaultValue = 77;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<ReadCase> kReads = {
    {"Plain", withValue("5"), 5},
    {"SectionAndKeyIgnoreAsciiCase", "[MidiCC]\nVOL=5\n", 5, "midicc", "vol"},
    {"LeadingBlanks", withValue("  \t5"), 5},
    {"Minus", withValue("-5"), -5},
    {"Plus", withValue("+5"), 5},
    {"BlankAfterSignStops", withValue("- 5"), 0},
    {"SecondSignStops", withValue("+-5"), 0},
    {"TrailingTextIgnored", withValue("12abc"), 12},
    {"SecondNumberIgnored", withValue("7 8"), 7},
    {"ExponentIgnored", withValue("1e3"), 1},
    {"CommentAfterValueIsText", withValue("5 ;five"), 5},
    {"EmptyValueGivesDefault", withValue(""), -3, "s", "k", -3},
    {"BlankValueGivesDefault", withValue("   "), -3, "s", "k", -3},
    {"EmptyQuotesGiveDefault", withValue("\"\""), -3, "s", "k", -3},
    {"NonNumericGivesZero", withValue("abc"), 0},
    {"LoneSignGivesZero", withValue("-"), 0},
    {"LoneQuoteGivesZero", withValue("\""), 0},
    {"IntMax", withValue("2147483647"), INT_MAX},
    {"PastIntMaxWraps", withValue("2147483648"), INT_MIN},
    {"IntMin", withValue("-2147483648"), INT_MIN},
    {"PastIntMinWraps", withValue("-2147483649"), INT_MAX},
    {"UintMaxIsMinusOne", withValue("4294967295"), -1},
    {"Past32BitsWraps", withValue("4294967301"), 5},
    {"ElevenDigitsWrap", withValue("99999999999"), 1215752191},
    {"Hex", withValue("0x10"), 16},
    {"HexUpperCaseDigits", withValue("0xFF"), 255},
    {"NegativeHex", withValue("-0x10"), -16},
    {"HexStopsAtNonDigit", withValue("0x1G"), 1},
    {"UpperCasePrefixIsNotHex", withValue("0X10"), 0},
    {"PrefixWithoutDigits", withValue("0x"), 0},
    {"HexPast32BitsWraps", withValue("0x100000000"), 0},
    {"Binary", withValue("0b101"), 5},
    {"Octal", withValue("0o17"), 15},
    {"LeadingZeroIsDecimal", withValue("010"), 10},
    {"DoubleQuotesRemoved", withValue("\"5\""), 5},
    {"SingleQuotesRemoved", withValue("'-7'"), -7},
    {"BlanksInsideQuotesSkipped", withValue("\" 0x10 \""), 16},
    {"UnmatchedOpeningQuote", withValue("\"5"), 0},
    {"MismatchedQuotes", withValue("\"5'"), 0},
    {"ClosingQuoteOnly", withValue("5\""), 5},
    // Only the first 29 characters count; a quoted value of 29 keeps 28 of them.
    {"TwentyNineCharactersCount", withValue(std::string(28, '0') + "5"), 5},
    {"ThirtiethCharacterCut", withValue(std::string(29, '0') + "5"), 0},
    {"QuotedTwentyEightCount", withValue("\"" + std::string(27, '0') + "5\""), 5},
    {"QuotedTwentyNineLoseTheLast", withValue("\"" + std::string(28, '0') + "5\""), 0},
    {"QuotedThirtyKeepTwentyNine", withValue("\"" + std::string(28, '0') + "59\""), 5},
    {"ThousandsOfDigits", withValue(std::string(5000, '1')), 1729917383}, // 29 ones, wrapped
    {"ControlCharactersBeforeNumberSkipped",
     withValue("\x01\x1f"
               "5"),
     5},
    {"ControlCharacterAfterSignStops",
     withValue("-\x01"
               "5"),
     0},
    {"NoBreakSpaceIsNotABlank",
     withValue("\xa0"
               "5"),
     0},
    {"BlanksAroundKeyAndEquals", "[s]\n \tk \t=\t 5 \t\n", 5},
    {"CtrlZIsABlank", "[s]\n\x1ak\x1a=5\n", 5},
    {"KeyWithInnerBlank", "[s]\nmy key=5\n", 5, "s", "my key"},
    {"CallersNamesLoseTheirBlanks", "[s]\nk=5\n", 5, " s\t", "\tk "},
    {"DuplicateKeyFirstCounts", "[s]\nk=1\nk=2\n", 1},
    {"DuplicateSectionFirstCounts", "[s]\nk=1\n[t]\n[s]\nk=2\n", 1},
    {"LaterSectionOfTheSameNameNotSearched", "[s]\n[t]\n[s]\nk=2\n", 77},
    {"KeyWithoutEqualsHidesLaterOne", "[s]\nk\nk=3\n", 77},
    {"CommentedKey", "[s]\n;k=5\n", 77},
    {"HashIsNotAComment", "[s]\n#k=5\n", 5, "s", "#k"},
    {"CommentedHeader", ";[s]\nk=5\n", 77},
    {"CrLf", "[s]\r\nk=5\r\n", 5},
    {"LoneCr", "[s]\rk=5\r", 5},
    {"EndingsOfEveryKindMixed", "[a]\rk=1\n[t]\r\nj=2\r[s]\n\rk=5\r\n", 5},
    {"NoFinalLineEnding", "[s]\nk=5", 5},
    {"BlanksInsideBrackets", "[ s ]\nk=5\n", 5},
    {"TextAfterHeader", "  [s] junk\nk=5\n", 5},
    {"HeaderWithoutBracket", "[s\nk=5\n", 77},
    {"NameRunsToLastBracket", "[a]b]\nk=5\n", 5, "a]b"},
    {"KeysBeforeFirstHeader", "k=5\n[s]\n", 5, ""},
    {"KeysBeforeFirstHeaderInNoSection", "k=5\n[s]\n", 77},
    {"EmptyHeaderComesAfterTheTop", "[]\nk=5\n", 77, ""},
    {"OtherSection", "[s]\nk=5\n[t]\nk=6\n", 6, "t"},
    {"Utf8Bom", "\xef\xbb\xbf[s]\nk=5\n", 5},
    {"Utf16LittleEndianWithBom", utf16("[s]\r\nk=5\r\n"), 5},
    {"Utf16BigEndianWithBom", utf16("[s]\r\nk=5\r\n", true), 5},
    {"Utf16NamesIgnoreCase", utf16("[MidiCC]\r\nVOL=7\r\n"), 7, "midicc", "vol"},
    {"NonAsciiNamesMatchExactly", "[\xc9]\nk=5\n", 5, "\xc9"},
    {"NonAsciiCaseNotFolded", "[\xc9]\nk=5\n", 77, "\xe9"},
    {"NulEndsKeyName", "[s]\nk\0junk=5\n"_b, 5},
    {"NulEndsValue",
     "[s]\nk=\0"
     "5\n"_b,
     77},
    {"NulLineBeforeHeader", "\0[s]\nk=5\n"_b, 77},
    {"NulInOtherLine", "[s]\nj=1\0\nk=5\n"_b, 5},
    {"EqualsStartsValue", withValue("=5"), 0},
    {"SecondEqualsInValue", withValue("5=6"), 5},
    {"EmptyKey", "[s]\n=5\n", 5, "s", ""},
    {"VeryLongLine", "[s]\n" + std::string(100000, 'x') + "\nk=5\n", 5},
    {"NoFile", std::nullopt, -3, "s", "k", -3},
    {"EmptyFile", "", 77},
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, Value)
{
    const ReadCase& c = GetParam();
    IniFolder folder;
    if (c.file)
        writeBytes(folder.file(), *c.file);
    EXPECT_EQ(readInt(c.section, c.key, c.defaultValue, folder.file()), c.expected);
    if (c.file) {
        EXPECT_EQ(readBytes(folder.file()), *c.file) << "reading leaves the file alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Ini, ProfileRead, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Writing: file content before, the call, the result and the file after.

struct WriteCase {
    const char* name;
    std::optional<std::string> before; // none: no file at all
    const char* section;
    const char* key;
    const char* value;
    bool ok;
    std::string after; // ours, byte for byte
    // The Windows functions' file where they differ on purpose; they succeed in all those cases.
    std::optional<std::string> windowsAfter = std::nullopt;
    bool readOnly = false; // the file before has no write permission (the read-only attribute)
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kRich = "; top\n\n[s]\n; c\nk = 1 \nj=2\n\n[t]\nx=1\n";

const std::vector<WriteCase> kWrites = {
    {"CreatesTheFile", std::nullopt, "s", "k", "5", true, "[s]\nk=5\n"},
    {"EmptyFile", "", "s", "k", "5", true, "[s]\nk=5\n"},
    {"ReplacesIgnoringCaseAndKeepsSpelling", "[S]\nK=1\n", "s", "k", "5", true, "[S]\nK=5\n"},
    {"KeepsCrLf", "[s]\r\nk=1\r\nj=2\r\n", "s", "k", "5", true, "[s]\r\nk=5\r\nj=2\r\n"},
    {"NewLinesEndLikeTheFirstLine", "[s]\r\nk=1\n", "s", "n", "2", true, "[s]\r\nk=1\nn=2\r\n"},
    {"CallersNamesLoseTheirBlanks", "[s]\nk=1\n", " s ", " k ", "5", true, "[s]\nk=5\n"},
    {"KeyAppendedToItsSection", "[s]\nk=1\n[t]\nx=1\n", "s", "n", "5", true, "[s]\nk=1\nn=5\n[t]\nx=1\n"},
    {"KeyAppendedToLastSection", "[s]\nk=1\n[t]\nx=1\n", "t", "n", "5", true, "[s]\nk=1\n[t]\nx=1\nn=5\n"},
    {"SectionAppended", "[s]\nk=1\n", "t", "n", "5", true, "[s]\nk=1\n[t]\nn=5\n"},
    {"SectionAppendedAfterLastLineWithoutEnding", "[s]\nk=1", "t", "n", "5", true, "[s]\nk=1\n[t]\nn=5\n"},
    {"KeyAppendedAfterLastLineWithoutEnding", "[s]\r\nk=1", "s", "n", "5", true, "[s]\r\nk=1\r\nn=5\r\n"},
    {"KeyAppendedToSectionWithoutKeys", "[s]\n", "s", "n", "5", true, "[s]\nn=5\n"},
    {"KeyAppendedAfterCommentAtSectionEnd", "[s]\nk=1\n; about t\n[t]\n", "s", "n", "5", true,
     "[s]\nk=1\n; about t\nn=5\n[t]\n"},
    {"KeyAddedAtTopForNoSection", "[s]\n", "", "n", "5", true, "n=5\n[s]\n"},
    {"KeyAddedAfterTopKeys", "k=1\n[s]\n", "", "n", "5", true, "k=1\nn=5\n[s]\n"},
    {"DuplicateKeyFirstReplaced", "[s]\nk=1\nk=2\n", "s", "k", "5", true, "[s]\nk=5\nk=2\n"},
    {"DuplicateSectionFirstGetsNewKey", "[s]\nk=1\n[s]\nk=2\n", "s", "n", "5", true, "[s]\nk=1\nn=5\n[s]\nk=2\n"},
    {"KeyWithoutEqualsGetsValue", "[s]\nk\nj=1\n", "s", "k", "5", true, "[s]\nk=5\nj=1\n"},
    {"TextAfterValueReplaced", "[s]\nk=1 ;c\n", "s", "k", "2", true, "[s]\nk=2\n"},
    {"QuotedValueReplaced", "[s]\nk=\"1\"\n", "s", "k", "1", true, "[s]\nk=1\n"},
    {"SameValueLeavesFileUntouched", "[s]\nk = 1  \n\n", "s", "K", "1", true, "[s]\nk = 1  \n\n"},
    {"ValueLosesLeadingBlanksOnly", "[s]\nk=1\n", "s", "k", "  5  ", true, "[s]\nk=5  \n"},
    {"EmptyValue", "[s]\nk=1\n", "s", "k", "", true, "[s]\nk=\n"},
    {"QuotesWrittenAsGiven", "[s]\nk=1\n", "s", "k", "\"q\"", true, "[s]\nk=\"q\"\n"},
    {"BomKept", "\xef\xbb\xbf[s]\nk=1\n", "s", "k", "5", true, "\xef\xbb\xbf[s]\nk=5\n"},
    // A UTF-16 file stays UTF-16, in its byte order.
    {"Utf16ValueReplaced", utf16("[s]\r\nk=1\r\n"), "s", "k", "5", true, utf16("[s]\r\nk=5\r\n")},
    {"Utf16KeyAdded", utf16("[s]\r\nk=1\r\n"), "s", "n", "25", true, utf16("[s]\r\nk=1\r\nn=25\r\n")},
    {"Utf16SectionAdded", utf16("[s]\r\nk=1\r\n"), "midicc", "Vol", "7", true,
     utf16("[s]\r\nk=1\r\n[midicc]\r\nVol=7\r\n")},
    {"Utf16BigEndianKeyAdded", utf16("[s]\r\nk=1\r\n", true), "s", "n", "2", true,
     utf16("[s]\r\nk=1\r\nn=2\r\n", true)},
    // The Windows write function leaves a read-only file alone and fails.
    {"ReadOnlyFileLeftAlone", "[s]\nk=1\n", "s", "k", "5", false, "[s]\nk=1\n", std::nullopt, true},
    {"NonAsciiBytesKept", "[s]\nname=\xe9\xff\n", "s", "k", "2", true, "[s]\nname=\xe9\xff\nk=2\n"},
    {"NonAsciiCaseNotFolded", "[\xc9]\nk=1\n", "\xe9", "k", "2", true, "[\xc9]\nk=1\n[\xe9]\nk=2\n"},

    // Windows rewrites every line in its own form; we leave every other line as it was.
    {"ChangedKeyKeepsEverythingElse", kRich, "s", "k", "5", true, "; top\n\n[s]\n; c\nk = 5\nj=2\n\n[t]\nx=1\n",
     "; top\n[s]\n; c\nk=5\nj=2\n[t]\nx=1\n"},
    {"NewKeyKeepsEverythingElse", kRich, "s", "n", "5", true, "; top\n\n[s]\n; c\nk = 1 \nj=2\nn=5\n\n[t]\nx=1\n",
     "; top\n[s]\n; c\nk=1\nj=2\nn=5\n[t]\nx=1\n"},
    {"NewSectionKeepsEverythingElse", kRich, "u", "n", "5", true, kRich + "[u]\nn=5\n",
     "; top\n[s]\n; c\nk=1\nj=2\n[t]\nx=1\n[u]\nn=5\n"},
    {"KeyGoesBeforeBlankLinesAtSectionEnd", "[s]\nk=1\n\n\n[t]\n", "s", "n", "5", true, "[s]\nk=1\nn=5\n\n\n[t]\n",
     "[s]\nk=1\nn=5\n[t]\n"},
    {"HeaderSpellingKept", "[ s ]\nk=1\n", "s", "n", "5", true, "[ s ]\nk=1\nn=5\n", "[s]\nk=1\nn=5\n"},
    {"LastLineWithoutEndingKept", "[s]\nk=1\n[t]\nx=1", "s", "n", "5", true, "[s]\nk=1\nn=5\n[t]\nx=1",
     "[s]\nk=1\nn=5\n[t]\nx=1\n"},
    {"JunkAfterNulKept", "[s]\nj=1\0x\nk=1\n"_b, "s", "k", "5", true, "[s]\nj=1\0x\nk=5\n"_b, "[s]\nj=1\nk=5\n"},

    // Windows writes a line break as it comes, which adds lines; we refuse and change nothing.
    {"LineBreakInValueRefused", "[s]\nk=1\n", "s", "k", "a\r\nb=c", false, "[s]\nk=1\n", "[s]\nk=a\nb=c\n"},
    {"LineBreakInKeyRefused", "[s]\nk=1\n", "s", "x\ny", "1", false, "[s]\nk=1\n", "[s]\nk=1\nx\ny=1\n"},
    {"LineBreakInSectionRefused", "[s]\nk=1\n", "s\n[t", "y", "1", false, "[s]\nk=1\n", "[s]\nk=1\n[s\n[t]\ny=1\n"},
    // A key that would read back as another key or as a section header.
    {"EqualsInKeyRefused", "[s]\nk=1\n", "s", "k=j", "1", false, "[s]\nk=1\n", "[s]\nk=1\nk=j=1\n"},
    {"HeaderAsKeyRefused", "[s]\nk=1\n", "s", "[t]", "1", false, "[s]\nk=1\n", "[s]\nk=1\n[t]=1\n"},
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, File)
{
    const WriteCase& c = GetParam();
    bool windows = kWindows && c.windowsAfter;
    IniFolder folder;
    if (c.before)
        writeBytes(folder.file(), *c.before);
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (c.readOnly) {
        fs::permissions(folder.file(), writable, fs::perm_options::remove);
        // wine run as root writes read-only files like any others: there the Windows functions'
        // refusal cannot be seen.
        if (kWindows && std::fstream(folder.file(), std::ios::in | std::ios::out | std::ios::binary).is_open()) {
            fs::permissions(folder.file(), fs::perms::owner_write, fs::perm_options::add);
            GTEST_SKIP() << "read-only files are writable here";
        }
    }
    EXPECT_EQ(write(c.section, c.key, c.value, folder.file()), windows || c.ok);
    if (c.readOnly)
        fs::permissions(folder.file(), fs::perms::owner_write, fs::perm_options::add); // to be removed
    EXPECT_EQ(comparable(readBytes(folder.file())), comparable(windows ? *c.windowsAfter : c.after));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"test.ini"}) << "nothing left beside the file";
}

INSTANTIATE_TEST_SUITE_P(Ini, ProfileWrite, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Files that are not plain small INI files.

TEST(ProfileFiles, WrittenKeysReadBack)
{
    IniFolder folder;
    fs::path path = folder.file();
    EXPECT_TRUE(write("midicc", "Vol", "7", path));
    EXPECT_TRUE(write("midicc", "Mod", "-41", path));
    EXPECT_TRUE(write("MIDICC", "vol", "12", path));
    EXPECT_EQ(readInt("midicc", "Vol", 0, path), 12);
    EXPECT_EQ(readInt("midicc", "Mod", 0, path), -41);
    EXPECT_EQ(comparable(readBytes(path)), "[midicc]\nVol=12\nMod=-41\n");
}

TEST(ProfileFiles, DirectoryInPlaceOfTheFile)
{
    IniFolder folder;
    fs::create_directory(folder.file());
    EXPECT_EQ(readInt("s", "k", 77, folder.file()), 77);
    EXPECT_FALSE(write("s", "k", "5", folder.file()));
    EXPECT_TRUE(fs::is_directory(folder.file()));
    EXPECT_TRUE(fs::is_empty(folder.file()));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"test.ini"});
}

TEST(ProfileFiles, MissingFolder)
{
    IniFolder folder;
    fs::path path = folder.folder / "missing" / "test.ini";
    EXPECT_EQ(readInt("s", "k", 77, path), 77);
    EXPECT_FALSE(write("s", "k", "5", path));
    EXPECT_TRUE(folder.entries().empty()) << "the folder is not created, nothing written elsewhere";
}

// Bytes from a fixed generator: NULs, line breaks, brackets, invalid UTF-8 and all the rest.
std::string junk(std::size_t size)
{
    std::string bytes(size, 0);
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(ProfileFiles, BinaryJunkAroundTheSection)
{
    IniFolder folder;
    std::string before = junk(64 * 1024) + "\n[s]\nk=5\n";
    writeBytes(folder.file(), before);
    EXPECT_EQ(readInt("s", "k", 77, folder.file()), 5);
    EXPECT_TRUE(write("s", "n", "7", folder.file()));
    EXPECT_EQ(readInt("s", "n", 77, folder.file()), 7);
    EXPECT_EQ(readInt("s", "k", 77, folder.file()), 5);
    if (!kWindows) {
        EXPECT_EQ(readBytes(folder.file()), before + "n=7\n") << "the junk is kept byte for byte";
    }
}

TEST(ProfileFiles, SizeLimit)
{
    IniFolder folder;
    std::string below = "[s]\nk=5\n" + std::string(kOwnSizeLimit - 100, 'x') + "\n";
    writeBytes(folder.file(), below);
    EXPECT_EQ(readInt("s", "k", 77, folder.file()), 5);

    // Past our limit the file is refused whole: read partly, the next write would cut it off.
    std::string above = "[s]\nk=5\n" + std::string(kOwnSizeLimit, 'x') + "\n";
    writeBytes(folder.file(), above);
    EXPECT_EQ(readInt("s", "k", 77, folder.file()), kWindows ? 5 : 77);
    EXPECT_EQ(write("s", "k", "6", folder.file()), kWindows);
    if (!kWindows) {
        EXPECT_EQ(readBytes(folder.file()), above);
    }
}

// Two instances closing at once: every write adds a key of its own, so a write that works from
// a text read before the other thread's write would lose that key for good.
TEST(ProfileFiles, WritersInTwoThreadsKeepEachOthersKeys)
{
    IniFolder folder;
    fs::path path = folder.file();
    const int kKeys = 60;
    auto writer = [&path](char prefix) {
        for (int i = 0; i < kKeys; ++i)
            write("s", (prefix + std::to_string(i)).c_str(), std::to_string(i).c_str(), path);
    };
    std::thread first(writer, 'a'), second(writer, 'b');
    first.join();
    second.join();
    int missing = 0;
    for (int i = 0; i < kKeys; ++i)
        for (const char* prefix : {"a", "b"})
            if (readInt("s", (prefix + std::to_string(i)).c_str(), -1, path) != i)
                ++missing;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"test.ini"});
}

#ifndef _WIN32
// A FIFO in place of the file would block an ordinary open for ever.
TEST(ProfileFiles, FifoInPlaceOfTheFile)
{
    IniFolder folder;
    ASSERT_EQ(mkfifo(folder.file().c_str(), 0600), 0);
    EXPECT_EQ(readInt("s", "k", 77, folder.file()), 77);
    EXPECT_FALSE(write("s", "k", "5", folder.file()));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"test.ini"});
}

// Hosts in several processes closing their instances at the same moment: each process adds keys
// of its own, and none may be lost to a write based on a text read before another's write.
TEST(ProfileFiles, WritersInSeveralProcessesKeepEachOthersKeys)
{
    IniFolder folder;
    const fs::path path = folder.file();
    const int kProcesses = 16, kKeys = 25;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // All start together, once the parent closes its end of the gate.
            close(gate[1]);
            char byte;
            while (read(gate[0], &byte, 1) > 0) {}
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = write("s", ("p" + std::to_string(p) + "k" + std::to_string(i)).c_str(), std::to_string(i).c_str(),
                           path)
                     && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write succeeds";
    }
    int missing = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kKeys; ++i)
            if (readInt("s", ("p" + std::to_string(p) + "k" + std::to_string(i)).c_str(), -1, path) != i)
                ++missing;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"test.ini"});
}

TEST(ProfileFiles, NullArgumentsChangeNothing)
{
    IniFolder folder;
    writeBytes(folder.file(), "[s]\nk=1\n");
    std::string file = folder.file().string();
    const char* path = file.c_str();
    EXPECT_EQ(platform::getProfileInt(nullptr, "k", 77, path), 77);
    EXPECT_EQ(platform::getProfileInt("s", nullptr, 77, path), 77);
    EXPECT_EQ(platform::getProfileInt("s", "k", 77, nullptr), 77);
    EXPECT_FALSE(platform::writeProfileString("s", "k", nullptr, path));
    EXPECT_FALSE(platform::writeProfileString("s", nullptr, "5", path));
    EXPECT_FALSE(platform::writeProfileString(nullptr, "k", "5", path));
    EXPECT_FALSE(platform::writeProfileString("s", "k", "5", nullptr));
    EXPECT_EQ(readBytes(folder.file()), "[s]\nk=1\n");
}

TEST(ProfileFiles, ReplacedFileKeepsItsModeAndLinks)
{
    IniFolder folder;
    fs::path real = folder.folder / "real.ini";
    writeBytes(real, "[s]\nk=1\n");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    fs::create_symlink("real.ini", folder.file());
    EXPECT_TRUE(write("s", "k", "5", folder.file()));
    EXPECT_TRUE(fs::is_symlink(folder.file()));
    EXPECT_EQ(readBytes(real), "[s]\nk=5\n");
    struct stat info;
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}
#endif

} // namespace
