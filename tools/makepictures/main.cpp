// zv-makepictures: draws the editor's background and knob strip and writes them as
// background.png and knob.png into the folder given on the command line (--version: its version).

#include "Pictures.h"
#include "PngWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool save(const std::filesystem::path& folder, const char* name, const Canvas& picture)
{
    const std::string path = (folder / name).string();
    if (!PngWriter::write(path, picture.width(), picture.height(), picture.toRgba8()))
        return false;
    std::printf("wrote %s (%d x %d)\n", path.c_str(), picture.width(), picture.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zv-makepictures %s\n", ZV_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: zv-makepictures OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "zv-makepictures: cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    const bool ok =
        save(folder, "background.png", pictures::background()) && save(folder, "knob.png", pictures::knobStrip());
    return ok ? 0 : 1;
}
