// The chunk reader with any bytes. The first byte chooses the program in force (bits 2..5) and
// the form (bits 0..1: bank, program, bank then program, program then bank); the rest is the
// chunk. Afterwards every parameter is a number within 0..1 in every program, and the plug-in's
// own chunks read back unchanged: a chunk it wrote, set again, gives the same chunk in both forms.
#include "FuzzPlugin.h"

#include <vector>

namespace {

std::vector<char> chunkOf(FuzzPlugin& p, bool isPreset)
{
    void* data = nullptr;
    VstIntPtr size = p.dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    ZV_FUZZ_CHECK(data != nullptr && size == (isPreset ? kProgramChunkSize : kChunkSize), "chunk of %ld bytes at %p",
                  static_cast<long>(size), data);
    // Every byte the plug-in reports is read, so a buffer smaller than the size is caught.
    const char* bytes = static_cast<const char*>(data);
    return std::vector<char>(bytes, bytes + size);
}

void setChunk(FuzzPlugin& p, std::vector<char> chunk, bool isPreset)
{
    // A copy of its own size: a read past the host's bytes is caught.
    VstIntPtr result = p.dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    ZV_FUZZ_CHECK(result == 1, "setChunk answered %ld", static_cast<long>(result));
}

void checkSame(const std::vector<char>& before, const std::vector<char>& after, const char* what)
{
    if (before == after)
        return;
    std::size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        ++at;
    ZV_FUZZ_CHECK(before == after, "%s: first difference at byte %zu ('%.40s' then '%.40s')", what, at,
                  at < before.size() ? &before[at] : "", at < after.size() ? &after[at] : "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned form = data[0] & 3;
    const int program = (data[0] >> 2) & 15;
    const std::vector<char> input(data + 1, data + size);

    // One instance for all inputs (building one costs more than the rest): its own first bank
    // chunk, set again, brings back every program's name and values, so each input starts alike.
    static FuzzPlugin p;
    static const std::vector<char> initial = chunkOf(p, false);
    setChunk(p, initial, false);
    p.dispatch(effSetProgram, 0, 0);
    checkSame(initial, chunkOf(p, false), "the first bank chunk set again");

    p.dispatch(effSetProgram, 0, program);
    if (form == 0 || form == 2)
        setChunk(p, input, false);
    if (form != 0)
        setChunk(p, input, true);
    if (form == 3)
        setChunk(p, input, false);
    p.checkParameters("setChunk");
    const long now = static_cast<long>(p.dispatch(effGetProgram));
    ZV_FUZZ_CHECK(now == program, "program %ld in force, %d set", now, program);

    const std::vector<char> bank = chunkOf(p, false);
    const std::vector<char> single = chunkOf(p, true);
    setChunk(p, bank, false);
    checkSame(bank, chunkOf(p, false), "bank chunk set again");
    checkSame(single, chunkOf(p, true), "program chunk after the bank chunk set again");
    setChunk(p, single, true);
    checkSame(single, chunkOf(p, true), "program chunk set again");
    checkSame(bank, chunkOf(p, false), "bank chunk after the program chunk set again");
    p.checkParameters("the chunks set again");

    // Every program the bank brought is in range once in force, and has a name that fits.
    for (int k = 0; k < kProgramCount; ++k) {
        p.dispatch(effSetProgram, 0, k);
        p.checkParameters("setProgram");
        char name[kVstMaxProgNameLen];
        std::memset(name, 0x7f, sizeof(name));
        p.dispatch(effGetProgramName, 0, 0, name);
        ZV_FUZZ_CHECK(std::memchr(name, 0, sizeof(name)) != nullptr, "program %d's name has no end", k);
    }
    return 0;
}
