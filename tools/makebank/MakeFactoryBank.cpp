// Writes the factory bank: the sixteen programs as a bank file with an opaque chunk, whose
// chunk is the plug-in's own bank text. Usage: zv-makebank OUTPUT.fxb | --version
#include "PluginInfo.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The values are kept as bit patterns because the bank text stores them in hexadecimal. No
// conversion to or from decimal can then change a last bit.
struct Program {
    const char* name;
    unsigned values[7]; // bits of the stored floats, in parameter order
};

// The order must match the values in each Program, since main pairs the two by index.
const char* const paramNames[7] = {"Vol", "Bal", "Mod", "BndRng", "Sens", "Color", "Mix"};

constexpr unsigned half = 0x3f000000u, one = 0x3f800000u;
constexpr unsigned low = 0x3e3851ecu;  // 0.18
constexpr unsigned high = 0x3f51eb85u; // 0.82

// Bal carries tiny leftovers (about 1.25e-28) that display as 0 and do nothing audible.
const Program programs[16] = {
    {"Default", {half, 0x111e0e30u, 0, 0, half, half, one}},  {"LowTone", {half, 0x111e0e58u, 0, 0, half, low, one}},
    {"HighTone", {half, 0x111e0e80u, 0, 0, half, high, one}}, {"Mix", {half, 0x111e0ea8u, 0, 0, half, half, half}},
    {"None", {half, 0x111e0ed0u, 0, 0, half, half, half}},    {"None", {half, 0x111e0ed0u, 0, 0, half, half, half}},
    {"None", {half, 0x111e0ef8u, 0, 0, half, half, half}},    {"None", {half, 0x111e0f20u, 0, 0, half, half, half}},
    {"None", {half, 0x111e0f48u, 0, 0, half, half, half}},    {"None", {half, 0x111e0f70u, 0, 0, half, half, half}},
    {"None", {half, 0x111e0f98u, 0, 0, half, half, half}},    {"None", {half, 0x111e0fc0u, 0, 0, half, half, half}},
    {"None", {half, 0x111ecde8u, 0, 0, half, half, half}},    {"None", {half, 0x111ecde8u, 0, 0, half, half, half}},
    {"None", {half, 0x111ecde8u, 0, 0, half, half, half}},    {"None", {half, 0x111e0fc0u, 0, 0, half, half, half}},
};

// The text now takes 2013 bytes, and the rest of the chunk is zeros. Text longer than this would
// be cut off by the resize in main, so check the printed size when adding entries.
constexpr std::size_t kChunkSize = 3204;

// Shifts the bytes out highest first, so the file is the same whatever the machine's byte order:
// 3204, or 0xc84, becomes 00 00 0c 84.
void putBigEndian(std::string& out, unsigned value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xffu));
}

void appendEntry(std::string& text, const char* entry)
{
    text += entry;
    // Appending a C string leaves out its terminator, but the entries in the chunk are separated
    // by zero bytes, so it is added by hand.
    text.push_back('\0');
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zv-makebank %s\n", ZV_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: zv-makebank OUTPUT.fxb\n");
        return 1;
    }
    // The explicit length takes exactly four characters, with no zero byte between them and the
    // first entry.
    std::string text(info::kChunkMagic, 4);
    char entry[64];
    for (int p = 0; p < 16; ++p) {
        std::snprintf(entry, sizeof(entry), "%02x_Name_=%s", p, programs[p].name);
        appendEntry(text, entry);
        for (int i = 0; i < 7; ++i) {
            // The program number is two hexadecimal digits and the value eight: the Color of
            // program 1 becomes "01Color=3e3851ec", and program 10 starts with "0a".
            std::snprintf(entry, sizeof(entry), "%02x%s=%08x", p, paramNames[i], programs[p].values[i]);
            appendEntry(text, entry);
        }
    }
    std::printf("chunk text: %zu bytes\n", text.size());
    text.resize(kChunkSize, '\0');

    std::string bank;
    bank += "CcnK";
    putBigEndian(bank, 0); // byteSize
    bank += "FBCh";        // bank with an opaque chunk
    putBigEndian(bank, 1); // format version
    // Has to be exactly four characters, as the fields after it are found by their position.
    bank += info::kUniqueId;
    putBigEndian(bank, 1);  // plug-in version
    putBigEndian(bank, 16); // programs
    // Reserved bytes of the bank header. With them and the chunk size the header is 160 bytes, so
    // the whole file comes to 160 + 3204 = 3364.
    bank.append(128, '\0');
    putBigEndian(bank, static_cast<unsigned>(kChunkSize));
    bank += text;

    std::FILE* file = std::fopen(argv[1], "wb");
    // After a failed open the write is skipped; after a short write the file is still open, so the
    // branch below closes it.
    if (file == nullptr || std::fwrite(bank.data(), 1, bank.size(), file) != bank.size()) {
        std::fprintf(stderr, "zv-makebank: cannot write %s\n", argv[1]);
        if (file)
            std::fclose(file);
        return 2;
    }
    std::fclose(file);
    std::printf("%s: %zu bytes\n", argv[1], bank.size());
    return 0;
}
