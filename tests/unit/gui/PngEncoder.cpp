/*
 * Builds a complete PNG in memory from packed ARGB pixels and can save it to disk. encode lays out
 * the scanlines, wraps them uncompressed in a zlib stream, then passes header, data and end marker
 * to chunk, which adds the length and the CRC. The helpers append to the caller's vector and keep
 * no state, so the order of the calls is the order of the bytes in the file. The caller must
 * supply at least width * height pixels.
 */
#include "PngEncoder.h"

#include <cstdio>

namespace testpng {

namespace {

// Bitwise CRC-32 over the reflected polynomial. The register is returned without its final
// inversion, which chunk applies.
std::uint32_t crcOf(const unsigned char* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu)
{
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body)
{
    put32(out, static_cast<std::uint32_t>(body.size()));
    // Taken after the length is written, because the CRC covers the type and the body but not the
    // length.
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crcOf(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

} // namespace

std::vector<unsigned char> encode(int width, int height, const std::vector<std::uint32_t>& argb, bool withAlpha)
{
    std::vector<unsigned char> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
            if (withAlpha)
                raw.push_back(static_cast<unsigned char>(p >> 24));
        }
    }

    // zlib stream of stored blocks.
    std::vector<unsigned char> z{0x78, 0x01};
    std::size_t pos = 0;
    do {
        // A stored block has a 16-bit length, so 80100 raw bytes become blocks of 65535 and 14565.
        // Empty input still passes through once, because the stream needs a final block.
        std::size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<unsigned char>(n));
        z.push_back(static_cast<unsigned char>(n >> 8));
        z.push_back(static_cast<unsigned char>(~n));
        z.push_back(static_cast<unsigned char>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 runs over the raw scanlines, not the block headers, and is stored high byte first,
    // unlike the block lengths.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);                 // bit depth
    header.push_back(withAlpha ? 6 : 2); // colour type: RGBA or RGB
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool writeFile(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb)
{
    std::vector<unsigned char> bytes = encode(width, height, argb, true);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression, so the file is closed after a short write too, and a
    // failed flush also gives false.
    return std::fclose(file) == 0 && ok;
}

} // namespace testpng
