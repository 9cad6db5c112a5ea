/*
 * Converts UTF-16 text to UTF-8 for editing and back again for the file. decode picks the kind
 * from the first two bytes and rewrites the text in place; encode needs that same kind later, so
 * the caller keeps it between the two calls. Text of kind Bytes passes through both unchanged.
 * Neither reports an error: unpaired surrogates and malformed UTF-8 bytes are carried over as
 * characters.
 */
#include "posix/ProfileEncoding.h"

namespace {

// Code points to UTF-8. A lone surrogate half keeps its three-byte form, so that the text
// goes back to the same UTF-16 units on writing.
void appendUtf8(std::string* out, unsigned long cp)
{
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUnit(std::string* out, unsigned long unit, ProfileEncoding::Kind kind)
{
    const char high = static_cast<char>((unit >> 8) & 0xFF), low = static_cast<char>(unit & 0xFF);
    if (kind == ProfileEncoding::Utf16Le) {
        *out += low;
        *out += high;
    } else {
        *out += high;
        *out += low;
    }
}

// The next code point of UTF-8 text at *at. A byte that starts no valid sequence stands for
// itself (as Latin-1), so that no text is refused.
unsigned long nextCodePoint(const std::string& text, std::size_t* at)
{
    const unsigned char first = static_cast<unsigned char>(text[*at]);
    int length = first < 0x80             ? 1
                 : (first & 0xE0) == 0xC0 ? 2
                 : (first & 0xF0) == 0xE0 ? 3
                 : (first & 0xF8) == 0xF0 ? 4
                                          : 0;
    // A stray continuation byte has length 0 and a sequence cut off by the text's end fails the
    // size test; both fall through to the single-byte case, as ASCII does.
    if (length > 1 && *at + static_cast<std::size_t>(length) <= text.size()) {
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        unsigned long cp = first & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length && valid; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[*at + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Smallest code point for each length, to reject overlong forms: C0 80 gives 0, below
        // 0x80, so C0 is returned alone. Surrogate values pass, since appendUtf8 writes lone
        // halves this way.
        static const unsigned long lowest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && cp >= lowest[length] && cp <= 0x10FFFF) {
            *at += static_cast<std::size_t>(length);
            return cp;
        }
    }
    *at += 1;
    return first;
}

} // namespace

ProfileEncoding::Kind ProfileEncoding::decode(std::string* text)
{
    Kind kind = Bytes;
    if (text->size() >= 2 && (*text)[0] == '\xff' && (*text)[1] == '\xfe')
        kind = Utf16Le;
    else if (text->size() >= 2 && (*text)[0] == '\xfe' && (*text)[1] == '\xff')
        kind = Utf16Be;
    if (kind == Bytes)
        return kind;
    std::string out;
    out.reserve(text->size());
    auto unitAt = [&](std::size_t i) {
        const unsigned long a = static_cast<unsigned char>((*text)[i]), b = static_cast<unsigned char>((*text)[i + 1]);
        return kind == Utf16Le ? (b << 8) | a : (a << 8) | b;
    };
    // An odd last byte is half a unit: it is not text.
    const std::size_t end = text->size() & ~static_cast<std::size_t>(1);
    // Starts at 2 to leave out the mark, which encode puts back.
    for (std::size_t i = 2; i < end; i += 2) {
        unsigned long unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 2 < end) {
            const unsigned long next = unitAt(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                appendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                // Skips the low half; the loop's own step skips the high one.
                i += 2;
                continue;
            }
        }
        appendUtf8(&out, unit);
    }
    *text = out;
    return kind;
}

std::string ProfileEncoding::encode(const std::string& text, Kind kind)
{
    if (kind == Bytes)
        return text;
    std::string out;
    // Enough for any input: a UTF-8 byte yields at most one two-byte unit, and the mark takes two
    // more.
    out.reserve(2 * text.size() + 2);
    appendUnit(&out, 0xFEFF, kind);
    for (std::size_t at = 0; at < text.size();) {
        const unsigned long cp = nextCodePoint(text, &at);
        if (cp >= 0x10000) {
            // The reverse of decode's pairing: 0x1F600 less 0x10000 is 0xF600, whose upper bits
            // give D83D and lower ten DE00.
            appendUnit(&out, 0xD800 + ((cp - 0x10000) >> 10), kind);
            appendUnit(&out, 0xDC00 + ((cp - 0x10000) & 0x3FF), kind);
        } else {
            appendUnit(&out, cp, kind);
        }
    }
    return out;
}
