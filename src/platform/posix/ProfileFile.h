// A private-profile INI text in memory, read and edited with the rules of the Windows functions
// GetPrivateProfileIntA and WritePrivateProfileStringA, so that an INI file means the same on
// Linux as on Windows. Unlike Windows, an edit touches only the line it changes or adds: every
// other byte of the text (blank lines, spacing, comments, line endings, junk) stays as it was.
//
// Reading:
// - Lines end at CR LF, LF or a lone CR. Blanks around a line, a name and a value are space,
//   tab, vertical tab, form feed and Ctrl-Z (the old end-of-file mark).
// - "[name]" opens a section; the name runs to the line's last ']'. Lines before the first
//   header belong to the section "", which comes first, so a later "[]" is never reached.
// - "key=value" splits at the first '='; a line without '=' is a key without a value. Comments
//   (";...") are lines like any other: ";k=5" is the key ";k". A NUL byte ends a name or a value.
// - Names compare without regard to ASCII case (other bytes exactly), after the caller's names
//   lose their blanks. Only the first section of a name counts, and in it the first key.
// - The integer: the value's first 29 characters (a quoted value loses its quotes, with the
//   Windows functions' quirk at 29 and 30 characters), blanks and control characters skipped,
//   one sign, "0x", "0o" or "0b" for hex, octal or binary (lower case only), digits up to the
//   first other character, wrapped to 32 bits. No key, no value or an empty value gives the
//   default; any other value a number, 0 when it has no digits.
//
// Writing:
// - A found key gets its value replaced in place (the key's spelling and the text up to the
//   value kept); a missing key goes after the last non-blank line of its section; a missing
//   section goes at the end. Writing the value a key already has changes nothing.
// - The value loses its leading blanks, as on Windows. New lines end like the text's first
//   line (LF when it has none); a last line without an ending gets one before anything is added.
// - A section, key or value with a line break is refused, and so is a key with '=' or starting
//   with '[', since each would read back as other lines or another key.
//
// The text is read into an index of its sections and keys once, and kept so until an edit
// changes the text: reading many keys costs one pass over the text, not one each. The index
// holds positions in the text and names as views of one lower-case copy of it, so that reading
// a text makes no copy of each line, and a read puts the names asked for in room kept from the
// last read. (So one ProfileFile is for one thread at a time.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ProfileFile {
public:
    // Larger files are refused whole, for reading and for writing: a settings file is a few
    // hundred bytes, and reading only a part would cut off the rest on the next write.
    static constexpr std::size_t kMaxSize = 4u << 20;

    enum class Edit { Unchanged, Changed, Refused };

    explicit ProfileFile(std::string text);

    const std::string& text() const { return content; }

    int getInt(const char* section, const char* key, int defaultValue) const;
    Edit setString(const char* section, const char* key, const char* value);

private:
    struct Line {
        std::size_t begin; // first byte
        std::size_t end;   // the line ending's first byte, or the text's end
        std::size_t next;  // first byte after the line ending
    };
    // A line as read, its name and value as byte ranges of the text (each cut at a NUL).
    struct Parsed {
        enum Kind { Blank, Header, Key } kind = Blank;
        std::size_t nameBegin = 0;
        std::size_t nameEnd = 0; // end of the name as it counts
        bool hasValue = false;
        std::size_t valueBegin = 0; // the value's first byte after its blanks (Key lines with '=')
        std::size_t valueEnd = 0;
    };
    struct KeyLine {
        Line line;
        Parsed parsed;
    };
    // The sections that count (the first of each name, and "" before the first header).
    struct Section {
        bool hasLast = false;  // the section has a header or a non-blank line
        Line last = {0, 0, 0}; // the last of those
    };
    // A name in the index's table: a header's, whose value is its section's number, or a key's
    // (the first of its name in its section), whose value is its number in Index::keys.
    struct Entry {
        std::string_view name; // in lower case: a view of Index::lowered
        std::size_t section;   // the key's section, or kHeader
        std::size_t value;
        bool used;
    };
    static constexpr std::size_t kHeader = static_cast<std::size_t>(-1);
    // The names by open addressing in a table of a power-of-two size at least twice their
    // number. Every vector keeps its room when the text is read again.
    struct Index {
        std::string lowered;           // the text with the names in it in lower case
        std::vector<Section> sections; // sections[0] is ""
        std::vector<KeyLine> keys;
        std::vector<Entry> table, spare;
        std::size_t entries = 0;

        const Entry* find(std::size_t section, std::string_view name) const;
        void add(std::size_t section, std::string_view name, std::size_t value);
        void clear();
    };
    struct Location {
        const Section* section = nullptr; // null when the section is missing
        const KeyLine* key = nullptr;     // null when the key is missing
    };

    std::size_t bomSize() const;
    Parsed parse(const Line& line) const;
    std::string_view valueOf(const Parsed& parsed) const;
    const Index& indexed() const;
    Location locate(std::string_view section, std::string_view key) const; // names in lower case
    std::string lineEnding() const;

    std::string content;
    mutable Index index; // of content, while indexValid
    mutable bool indexValid = false;
    // The caller's names as looked up (without blanks, in lower case), kept for their room.
    mutable std::string sectionRoom, keyRoom;
};
