// The INI reader and writer of the POSIX platform (ProfileFile) with any text. The input is the
// file's text. The names and values tried are the text's own section headers, keys and values
// (with the blanks and case they have there) and a few fixed ones; a sequence of writes, chosen by
// a hash of the text, goes through setString. After each write:
// - a refused write is exactly one with a line break in a name or the value, or a key with '='
//   or a leading '[', and it leaves the text as it was, like a write that changes nothing;
// - the key written reads back as the value would in a file of that one key (a decimal number as
//   itself), and writing it again changes nothing;
// - every other section and key reads as before, and the bytes of the text outside the edited
//   line stay (the text loses nothing with a line break in it).
// Also: the text's bytes taken as a UTF-16 file (after a byte-order mark of either order) come
// back byte for byte when read and written again unchanged.
#include "FuzzInput.h"
#include "posix/ProfileEncoding.h"
#include "posix/ProfileFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNamesFromText = 4;
constexpr std::size_t kNameLength = 40;
constexpr int kWrites = 8;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string trimmed(const std::string& name)
{
    std::size_t begin = 0, end = name.size();
    while (begin < end && (isBlank(name[begin]) || name[begin] == '\r' || name[begin] == '\n'))
        ++begin;
    while (end > begin && (isBlank(name[end - 1]) || name[end - 1] == '\r' || name[end - 1] == '\n'))
        --end;
    return name.substr(begin, end - begin);
}

bool sameName(const std::string& a, const std::string& b)
{
    std::string x = trimmed(a), y = trimmed(b);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        char p = x[i] >= 'A' && x[i] <= 'Z' ? static_cast<char>(x[i] - 'A' + 'a') : x[i];
        char q = y[i] >= 'A' && y[i] <= 'Z' ? static_cast<char>(y[i] - 'A' + 'a') : y[i];
        if (p != q)
            return false;
    }
    return true;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

void addName(std::vector<std::string>& list, const std::string& name, std::size_t limit)
{
    if (list.size() >= limit)
        return;
    // The writer takes C strings: the name as the plug-in would pass it ends at a NUL.
    std::string name0 = name.substr(0, std::min(name.find('\0'), kNameLength));
    for (const std::string& known : list)
        if (known == name0)
            return;
    list.push_back(name0);
}

struct Names {
    std::vector<std::string> sections, keys, values;
};

// Headers, keys and values as the text spells them.
Names namesOf(const std::string& text)
{
    Names names;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::size_t open = line.find('['), close = line.rfind(']');
        std::size_t equals = line.find('=');
        if (open != std::string::npos && close != std::string::npos && open < close)
            addName(names.sections, line.substr(open + 1, close - open - 1), kNamesFromText);
        else if (equals != std::string::npos) {
            addName(names.keys, line.substr(0, equals), kNamesFromText);
            addName(names.values, line.substr(equals + 1), kNamesFromText);
        } else if (!line.empty())
            addName(names.keys, line, kNamesFromText);
    }
    return names;
}

std::uint32_t hashOf(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

// What the value reads as in a file holding just this key.
int valueAlone(const std::string& section, const std::string& key, const std::string& value, int defaultValue)
{
    // The lines before any header are the section "": a "[]" header would never be reached. The
    // text starts with a line break, so that a key starting with the bytes of a UTF-8 byte order
    // mark stays a key.
    std::string header = trimmed(section).empty() ? "\n" : "[" + section + "]\n";
    return ProfileFile(header + key + "=" + value + "\n").getInt(section.c_str(), key.c_str(), defaultValue);
}

// A decimal number, sign and digits only: reads back as itself.
bool isDecimal(const std::string& value, int* number)
{
    std::size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
    if (i == value.size() || value.size() > 11)
        return false;
    for (std::size_t k = i; k < value.size(); ++k)
        if (value[k] < '0' || value[k] > '9')
            return false;
    long long n = std::stoll(value);
    if (n < -2147483648LL || n > 2147483647LL)
        return false;
    *number = static_cast<int>(n);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool bigEndian : {false, true}) {
        const std::string utf16 = (bigEndian ? "\xfe\xff" : "\xff\xfe") + text.substr(0, size & ~std::size_t(1));
        std::string decoded = utf16;
        const ProfileEncoding::Kind kind = ProfileEncoding::decode(&decoded);
        ZV_FUZZ_CHECK(kind == (bigEndian ? ProfileEncoding::Utf16Be : ProfileEncoding::Utf16Le), "UTF-16 not told");
        ZV_FUZZ_CHECK(ProfileEncoding::encode(decoded, kind) == utf16, "UTF-16 text of %zu bytes changed on the way",
                      utf16.size());
    }
    Names names = namesOf(text);
    for (const char* s : {"midicc", " MidiCC\t", "", "[x]"})
        addName(names.sections, s, kNamesFromText + 4);
    for (const char* k : {"Vol", " mix ", "", "a=b", " [k", ";Sens"})
        addName(names.keys, k, kNamesFromText + 6);
    std::uint32_t random = hashOf(text) | 1u;
    auto next = [&random]() {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    };
    for (const char* v :
         {"19", "-7", "2147483647", "-2147483648", "4294967303", "0x1F", "0b101", "0o17", "  42", "42 \t", "\"5\"",
          "'6", "abc", "+3", "", "1\n2", "123456789012345678901234567890123", "\"1234567890123456789012345678\""})
        addName(names.values, v, kNamesFromText + 18);
    addName(names.values, std::to_string(static_cast<std::int32_t>(next())), kNamesFromText + 19);

    ProfileFile file(text);
    const int kDefault = -12345;
    auto readAll = [&]() {
        std::vector<int> values;
        values.reserve(names.sections.size() * names.keys.size());
        for (const std::string& s : names.sections)
            for (const std::string& k : names.keys)
                values.push_back(file.getInt(s.c_str(), k.c_str(), kDefault));
        return values;
    };

    std::vector<int> before = readAll();
    for (int w = 0; w < kWrites; ++w) {
        const std::string& s = names.sections[next() % names.sections.size()];
        const std::string& k = names.keys[next() % names.keys.size()];
        const std::string& v = names.values[next() % names.values.size()];
        const std::string old = file.text();
        ProfileFile::Edit edit = file.setString(s.c_str(), k.c_str(), v.c_str());

        std::string key = trimmed(k);
        bool refuse = hasLineBreak(s) || hasLineBreak(k) || hasLineBreak(v) || key.find('=') != std::string::npos
                      || (!key.empty() && key[0] == '[');
        ZV_FUZZ_CHECK(refuse == (edit == ProfileFile::Edit::Refused), "write of [%s] %s=%s: refused %d, expected %d",
                      s.c_str(), k.c_str(), v.c_str(), edit == ProfileFile::Edit::Refused, refuse);
        if (edit != ProfileFile::Edit::Changed)
            ZV_FUZZ_CHECK(file.text() == old, "write of [%s] %s=%s changed the text without saying so", s.c_str(),
                          k.c_str(), v.c_str());
        if (refuse)
            continue;

        // Outside the common start and end of the two texts nothing of the old one may hold a
        // line break: the edit stayed inside one line, or only added lines.
        const std::string& now = file.text();
        std::size_t head = 0;
        while (head < old.size() && head < now.size() && old[head] == now[head])
            ++head;
        std::size_t tail = 0;
        while (tail < old.size() - head && tail < now.size() - head
               && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        ZV_FUZZ_CHECK(!hasLineBreak(old.substr(head, old.size() - head - tail)),
                      "write of [%s] %s=%s removed a line break (bytes %zu..%zu)", s.c_str(), k.c_str(), v.c_str(),
                      head, old.size() - tail);

        int got = file.getInt(s.c_str(), k.c_str(), kDefault);
        int expected = valueAlone(s, k, v, kDefault);
        int number = 0;
        if (isDecimal(v, &number))
            ZV_FUZZ_CHECK(expected == number, "a file of just [%s] %s=%s reads %d", s.c_str(), k.c_str(), v.c_str(),
                          expected);
        ZV_FUZZ_CHECK(got == expected, "after writing [%s] %s=%s it reads %d, alone in a file %d", s.c_str(), k.c_str(),
                      v.c_str(), got, expected);
        if (!v.empty() && !isBlank(v.back())) {
            std::string written = file.text();
            ZV_FUZZ_CHECK(file.setString(s.c_str(), k.c_str(), v.c_str()) == ProfileFile::Edit::Unchanged
                              && file.text() == written,
                          "writing [%s] %s=%s a second time changed the text", s.c_str(), k.c_str(), v.c_str());
        }

        std::vector<int> after = readAll();
        // Which names are the ones written, each compared once.
        std::vector<bool> sameKey(names.keys.size());
        for (std::size_t j = 0; j < names.keys.size(); ++j)
            sameKey[j] = sameName(names.keys[j], k);
        std::size_t at = 0;
        for (const std::string& s2 : names.sections) {
            const bool sameSection = sameName(s2, s);
            for (std::size_t j = 0; j < names.keys.size(); ++j) {
                const std::string& k2 = names.keys[j];
                bool same = sameSection && sameKey[j];
                ZV_FUZZ_CHECK(same || after[at] == before[at], "writing [%s] %s=%s changed [%s] %s from %d to %d",
                              s.c_str(), k.c_str(), v.c_str(), s2.c_str(), k2.c_str(), before[at], after[at]);
                ++at;
            }
        }
        before = after;
    }
    return 0;
}
