/*
 * Encodes an RGBA buffer to a PNG file through libpng. The size check, file opening and libpng
 * setup come first, each with its own message and a false return. An error raised later inside
 * libpng jumps back to the setjmp point in write, which frees the libpng structs and returns false
 * as well.
 */
#include "PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng requires that an error handler never returns, so this prints the message and jumps to the
// setjmp in write.
void onError(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "zv-makepictures: libpng: %s\n", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "zv-makepictures: libpng warning: %s\n", message);
}

} // namespace

bool PngWriter::write(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    // Widening to size_t before multiplying keeps the product out of int arithmetic; a 416 x 264
    // picture needs exactly 439296 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        std::fprintf(stderr, "zv-makepictures: bad picture size for %s\n", path.c_str());
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        std::fprintf(stderr, "zv-makepictures: cannot create %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fprintf(stderr, "zv-makepictures: out of memory\n");
        return false;
    }
    std::vector<png_const_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = rgba.data() + static_cast<size_t>(y) * width * 4;

    // A longjmp skips destructors, so file and rows are built before this point and nothing with a
    // destructor is created after it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng's adaptive filter choice and zlib's defaults may change between releases; pinning
    // them keeps the checked-in pictures reproducible.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_window_bits(png, 15);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    // Buffered bytes may reach the disk only here, so a full disk shows up now; FileCloser drops
    // the result of fclose.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        std::fprintf(stderr, "zv-makepictures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
