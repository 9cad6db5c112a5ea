// The encodings of INI text that the Windows profile functions tell by the file's first bytes:
// UTF-16 with its byte-order mark (what Notepad saves as "Unicode", little- or big-endian), or
// single bytes (with or without the UTF-8 mark, which the reader skips). UTF-16 text is handed
// to the reader and writer as UTF-8 and written back as UTF-16 in its own byte order, mark first.
#pragma once

#include <string>

class ProfileEncoding {
public:
    enum Kind { Bytes, Utf16Le, Utf16Be };

    // The kind of a file's bytes; UTF-16 text becomes UTF-8 without the mark.
    static Kind decode(std::string* text);
    // Text in the reader's form back to the bytes of a file of that kind.
    static std::string encode(const std::string& text, Kind kind);
};
