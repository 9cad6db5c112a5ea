// Writes 8-bit RGBA pictures as PNG files that depend on nothing but their pixels: no time
// stamp, no text chunks, one fixed row filter and fixed deflate settings, so the same pixels
// always give the same bytes.
#pragma once

#include <string>
#include <vector>

class PngWriter {
public:
    // `rgba` holds width * height * 4 bytes, rows top to bottom, straight alpha.
    // Returns false (and prints why) when the file cannot be written.
    static bool write(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);
};
