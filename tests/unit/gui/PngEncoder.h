// Writes pictures as PNG bytes for the tests: 8-bit RGBA or RGB, filter 0, stored (uncompressed)
// deflate blocks. Small and plain, so the decoders under test see a file whose every pixel value
// the test knows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

// argb: width * height pixels 0xAARRGGBB, rows top to bottom. withAlpha false writes RGB and
// drops the alpha byte.
std::vector<unsigned char> encode(int width, int height, const std::vector<std::uint32_t>& argb, bool withAlpha = true);
bool writeFile(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb);

} // namespace testpng
