#include "posix/ProfileFile.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Characters GetPrivateProfileInt sees of a value: it reads into a 30-character buffer.
const std::size_t kValueChars = 29;

// What each byte is, from a table: every byte of a text is looked at this way when it is read.
enum : unsigned char { kBlank = 1, kNameBlank = 2 };

struct ByteKinds {
    unsigned char of[256];
};

constexpr ByteKinds makeByteKinds()
{
    ByteKinds kinds{};
    for (unsigned char c : {' ', '\t', '\v', '\f', '\x1a'})
        kinds.of[c] = kBlank | kNameBlank;
    // The caller's names also lose line breaks at their ends.
    kinds.of[static_cast<unsigned char>('\n')] = kNameBlank;
    kinds.of[static_cast<unsigned char>('\r')] = kNameBlank;
    return kinds;
}

constexpr ByteKinds kByteKinds = makeByteKinds();

bool isBlank(unsigned char c)
{
    return (kByteKinds.of[c] & kBlank) != 0;
}

bool isNameBlank(unsigned char c)
{
    return (kByteKinds.of[c] & kNameBlank) != 0;
}

// A caller's name without its blanks.
std::string_view trimmedView(const char* name)
{
    std::size_t begin = 0, end = std::strlen(name);
    while (begin < end && isNameBlank(static_cast<unsigned char>(name[begin])))
        ++begin;
    while (end > begin && isNameBlank(static_cast<unsigned char>(name[end - 1])))
        --end;
    return std::string_view(name + begin, end - begin);
}

std::string trimmedName(const char* name)
{
    return std::string(trimmedView(name));
}

// The end of bytes [begin, end) of text when they end at their first NUL.
std::size_t endAtNul(const std::string& text, std::size_t begin, std::size_t end)
{
    const void* nul = std::memchr(text.data() + begin, 0, end - begin);
    return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()) : end;
}

// The line breaks of a text from a position on: the next CR and the next LF, each searched for
// again only once passed, so that a text with only one kind of them, or none, is read once.
class LineBreaks {
public:
    explicit LineBreaks(const std::string& text) : text(text), cr(find('\r', 0)), lf(find('\n', 0)) {}

    // The first CR or LF at or after `from`, or the text's size.
    std::size_t next(std::size_t from)
    {
        if (cr < from)
            cr = find('\r', from);
        if (lf < from)
            lf = find('\n', from);
        return cr < lf ? cr : lf;
    }

private:
    std::size_t find(char c, std::size_t from) const
    {
        const void* at = from < text.size() ? std::memchr(text.data() + from, c, text.size() - from) : nullptr;
        return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : text.size();
    }

    const std::string& text;
    std::size_t cr, lf;
};

// ASCII letters in lower case, other bytes as they are: a table, since names are looked up
// byte by byte for every key read.
struct LowerCase {
    char of[256];
};

constexpr LowerCase makeLowerCase()
{
    LowerCase lower{};
    for (int c = 0; c < 256; ++c)
        lower.of[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

constexpr LowerCase kLowerCase = makeLowerCase();

// Names compare as their lower-case forms.
void toLowerCase(std::string& name)
{
    for (char& c : name)
        c = kLowerCase.of[static_cast<unsigned char>(c)];
}

std::string lowerCase(std::string name)
{
    toLowerCase(name);
    return name;
}

// A caller's name as it is looked up: without its blanks, in lower case, in room (whose
// allocation serves the next name too).
std::string_view lookupName(const char* name, std::string* room)
{
    room->assign(trimmedView(name));
    toLowerCase(*room);
    return *room;
}

// The part of a value that GetPrivateProfileInt converts: matching quotes come off, and the
// Windows functions drop the last character kept whenever the value after its opening quote
// fits their buffer, which removes the closing quote, or a real character at 29 inside.
std::string_view shownValue(std::string_view value)
{
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        std::string_view rest = value.substr(1);
        std::string_view shown = rest.substr(0, kValueChars);
        if (rest.size() <= kValueChars + 1)
            shown.remove_suffix(1);
        return shown;
    }
    return value.substr(0, kValueChars);
}

// The integer rules of the Windows functions: control characters and blanks skipped, one sign,
// a lower-case base prefix, digits and letters up to the first that is not one, wrapped to 32 bits.
int toInteger(std::string_view text)
{
    std::size_t i = 0, n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool minus = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        minus = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (n - i >= 2 && text[i] == '0') {
        if (text[i + 1] == 'b')
            base = 2;
        else if (text[i + 1] == 'o')
            base = 8;
        else if (text[i + 1] == 'x')
            base = 16;
        if (base != 10)
            i += 2;
    }
    std::uint32_t total = 0;
    for (; i < n; ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'Z')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'z')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        if (digit >= base)
            break;
        total = total * base + digit;
    }
    if (minus)
        total = 0u - total;
    return static_cast<std::int32_t>(total);
}

bool hasLineBreak(const char* text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

} // namespace

ProfileFile::ProfileFile(std::string text) : content(std::move(text))
{}

std::size_t ProfileFile::bomSize() const
{
    return content.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
}

ProfileFile::Parsed ProfileFile::parse(const Line& line) const
{
    Parsed parsed;
    std::size_t begin = line.begin, end = line.end;
    while (begin < end && isBlank(static_cast<unsigned char>(content[begin])))
        ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(content[end - 1])))
        --end;
    if (begin == end)
        return parsed;

    if (content[begin] == '[') {
        std::size_t close = end - 1;
        while (close > begin && content[close] != ']')
            --close;
        if (close > begin) {
            std::size_t nameBegin = begin + 1, nameEnd = close;
            while (nameBegin < nameEnd && isBlank(static_cast<unsigned char>(content[nameBegin])))
                ++nameBegin;
            while (nameEnd > nameBegin && isBlank(static_cast<unsigned char>(content[nameEnd - 1])))
                --nameEnd;
            parsed.kind = Parsed::Header;
            parsed.nameBegin = nameBegin;
            parsed.nameEnd = endAtNul(content, nameBegin, nameEnd);
            return parsed;
        }
        // No closing bracket: a key line like any other.
    }

    parsed.kind = Parsed::Key;
    parsed.nameBegin = begin;
    const void* found = std::memchr(content.data() + begin, '=', end - begin);
    if (found == nullptr) {
        parsed.nameEnd = endAtNul(content, begin, end);
        return parsed;
    }
    std::size_t equals = static_cast<std::size_t>(static_cast<const char*>(found) - content.data());
    std::size_t nameEnd = equals;
    while (nameEnd > begin && isBlank(static_cast<unsigned char>(content[nameEnd - 1])))
        --nameEnd;
    parsed.nameEnd = endAtNul(content, begin, nameEnd);
    std::size_t valueBegin = equals + 1;
    while (valueBegin < end && isBlank(static_cast<unsigned char>(content[valueBegin])))
        ++valueBegin;
    parsed.hasValue = true;
    parsed.valueBegin = valueBegin;
    parsed.valueEnd = endAtNul(content, valueBegin, end);
    return parsed;
}

std::string_view ProfileFile::valueOf(const Parsed& parsed) const
{
    return std::string_view(content.data() + parsed.valueBegin, parsed.valueEnd - parsed.valueBegin);
}

namespace {

std::size_t slotOf(std::size_t section, std::string_view name, std::size_t tableSize)
{
    std::size_t hash = std::hash<std::string_view>()(name) ^ static_cast<std::size_t>(section * 0x9e3779b97f4a7c15ull);
    return hash & (tableSize - 1);
}

} // namespace

const ProfileFile::Entry* ProfileFile::Index::find(std::size_t section, std::string_view name) const
{
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = slotOf(section, name, table.size());; i = (i + 1) & mask) {
        const Entry& entry = table[i];
        if (!entry.used)
            return nullptr;
        if (entry.section == section && entry.name == name)
            return &entry;
    }
}

void ProfileFile::Index::add(std::size_t section, std::string_view name, std::size_t value)
{
    if (2 * (entries + 1) > table.size()) {
        spare.assign(table.begin(), table.end());
        table.assign(2 * table.size(), Entry{});
        entries = 0;
        for (const Entry& entry : spare)
            if (entry.used)
                add(entry.section, entry.name, entry.value);
    }
    const std::size_t mask = table.size() - 1;
    std::size_t i = slotOf(section, name, table.size());
    while (table[i].used)
        i = (i + 1) & mask;
    table[i] = Entry{name, section, value, true};
    ++entries;
}

void ProfileFile::Index::clear()
{
    sections.assign(1, Section());
    keys.clear();
    table.assign(16, Entry{});
    entries = 0;
}

const ProfileFile::Index& ProfileFile::indexed() const
{
    if (indexValid)
        return index;
    index.clear();
    index.lowered = content;
    // A name as the index holds it: its bytes of the text in lower case.
    auto lowered = [this](const Parsed& parsed) {
        char* name = &index.lowered[0] + parsed.nameBegin;
        for (std::size_t i = 0; i < parsed.nameEnd - parsed.nameBegin; ++i)
            name[i] = kLowerCase.of[static_cast<unsigned char>(name[i])];
        return std::string_view(name, parsed.nameEnd - parsed.nameBegin);
    };
    // The section the lines go to; none after a header whose name came before (or is "").
    const std::size_t none = static_cast<std::size_t>(-1);
    std::size_t current = 0;
    LineBreaks breaks(content);
    for (std::size_t at = bomSize(); at < content.size();) {
        Line line;
        line.begin = at;
        line.end = line.next = breaks.next(at);
        if (line.end < content.size()) {
            ++line.next;
            if (content[line.end] == '\r' && line.next < content.size() && content[line.next] == '\n')
                ++line.next;
        }
        at = line.next;
        Parsed parsed = parse(line);
        if (parsed.kind == Parsed::Blank)
            continue;
        if (parsed.kind == Parsed::Header) {
            current = none;
            std::string_view name = lowered(parsed);
            if (name.empty() || index.find(kHeader, name) != nullptr)
                continue; // only the first section of a name counts; "[]" is never reached
            current = index.sections.size();
            index.add(kHeader, name, current);
            index.sections.emplace_back();
            index.sections[current].hasLast = true;
            index.sections[current].last = line;
            continue;
        }
        if (current == none)
            continue;
        Section& section = index.sections[current];
        section.hasLast = true;
        section.last = line;
        std::string_view name = lowered(parsed);
        if (index.find(current, name) == nullptr) { // the first key of a name counts
            index.add(current, name, index.keys.size());
            index.keys.push_back(KeyLine{line, parsed});
        }
    }
    indexValid = true;
    return index;
}

ProfileFile::Location ProfileFile::locate(std::string_view section, std::string_view key) const
{
    Location location;
    const Index& all = indexed();
    std::size_t number = 0; // the lines before the first header are the section ""
    if (!section.empty()) {
        const Entry* named = all.find(kHeader, section);
        if (named == nullptr)
            return location;
        number = named->value;
    }
    location.section = &all.sections[number];
    if (const Entry* found = all.find(number, key))
        location.key = &all.keys[found->value];
    return location;
}

std::string ProfileFile::lineEnding() const
{
    std::size_t at = LineBreaks(content).next(0);
    if (at == content.size() || content[at] == '\n')
        return "\n";
    return (at + 1 < content.size() && content[at + 1] == '\n') ? "\r\n" : "\r";
}

int ProfileFile::getInt(const char* section, const char* key, int defaultValue) const
{
    Location location = locate(lookupName(section, &sectionRoom), lookupName(key, &keyRoom));
    if (location.key == nullptr || !location.key->parsed.hasValue)
        return defaultValue;
    std::string_view shown = shownValue(valueOf(location.key->parsed));
    if (shown.empty())
        return defaultValue;
    return toInteger(shown);
}

ProfileFile::Edit ProfileFile::setString(const char* section, const char* key, const char* value)
{
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return Edit::Refused;
    std::string sectionName = trimmedName(section), keyName = trimmedName(key);
    if (keyName.find('=') != std::string::npos || (!keyName.empty() && keyName[0] == '['))
        return Edit::Refused;
    while (isBlank(static_cast<unsigned char>(*value)))
        ++value;
    std::string newValue = value;

    Location location = locate(lowerCase(sectionName), lowerCase(keyName));
    std::string eol = lineEnding();
    if (location.key != nullptr) {
        const Parsed& found = location.key->parsed;
        const Line& line = location.key->line;
        // The value as it reads once written: the line's end loses its blanks. The value read now
        // may still have some, before a NUL byte that ended it.
        std::string reads = newValue;
        while (!reads.empty() && isBlank(static_cast<unsigned char>(reads.back())))
            reads.pop_back();
        if (found.hasValue && valueOf(found) == reads)
            return Edit::Unchanged;
        indexValid = false; // the text is read again when next asked
        if (found.hasValue)
            content.replace(found.valueBegin, line.end - found.valueBegin, newValue);
        else
            content.replace(found.nameEnd, line.end - found.nameEnd, "=" + newValue);
        return Edit::Changed;
    }
    std::string keyLine = keyName + "=" + newValue + eol;
    indexValid = false;
    if (location.section != nullptr) {
        const Section& found = *location.section;
        if (!found.hasLast) {
            // An empty section "" at the top. There a key whose first bytes are those of the
            // byte-order mark would turn into the mark: a blank line keeps it a key.
            std::size_t at = bomSize();
            bool looksLikeMark = at == 0 && keyName.compare(0, 3, "\xEF\xBB\xBF") == 0;
            content.insert(at, looksLikeMark ? eol + keyLine : keyLine);
        } else if (found.last.next == found.last.end) {
            content.insert(found.last.end, eol + keyLine); // the text's last line had no ending
        } else {
            content.insert(found.last.next, keyLine);
        }
        return Edit::Changed;
    }
    if (content.size() > bomSize() && content.back() != '\n' && content.back() != '\r')
        content += eol;
    content += "[" + sectionName + "]" + eol + keyLine;
    return Edit::Changed;
}
