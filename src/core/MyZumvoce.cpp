#include "MyZumvoce.h"

#include "GUIEditor.h"
#include "ModuleHost.h"
#include "MoZumvoce.h"
#include "Platform.h"
#include "PluginInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kBankHeaderSize = 160;

// Each byte's value as a hexadecimal digit, -1 for none: read from a table, since a chunk has
// hundreds of digits and each is looked at once.
struct HexDigits {
    signed char of[256];
};

constexpr HexDigits makeHexDigits()
{
    HexDigits digits{};
    for (int c = 0; c < 256; ++c)
        digits.of[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                       : -1);
    return digits;
}

constexpr HexDigits kHexDigits = makeHexDigits();

int hexDigit(char c)
{
    return kHexDigits.of[static_cast<unsigned char>(c)];
}

// Reads at most maxDigits hexadecimal digits from text[0..length); false when there is none.
bool readHex(const char* text, std::size_t length, int maxDigits, unsigned* result)
{
    unsigned value = 0;
    const std::size_t limit =
        length < static_cast<std::size_t>(maxDigits) ? length : static_cast<std::size_t>(maxDigits);
    std::size_t digits = 0;
    for (; digits < limit; ++digits) {
        int d = hexDigit(text[digits]);
        if (d < 0)
            break;
        value = (value << 4) | static_cast<unsigned>(d);
    }
    *result = value;
    return digits > 0;
}

float floatFromBits(unsigned bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

unsigned bitsOfFloat(float value)
{
    unsigned bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The chunk's entries, each ended by a NUL, written one after the other into a buffer; a full
// buffer keeps what fits of an entry and its NUL at the last byte, and nothing after that.
class ChunkWriter {
public:
    ChunkWriter(char* buffer, std::size_t size, std::size_t used) : buffer(buffer), size(size), at(used), used(used) {}

    void text(const char* text) { append(text, std::strlen(text)); }

    // value in lower-case hexadecimal, digits long with leading zeros
    template <int digits>
    void hex(unsigned value)
    {
        char text[digits];
        for (int i = digits - 1; i >= 0; --i, value >>= 4)
            text[i] = "0123456789abcdef"[value & 15u];
        append(text, digits);
    }

    void endEntry()
    {
        if (used < size)
            buffer[at < size ? at : size - 1] = 0;
        used = at + 1 < size ? at + 1 : size;
        at = used;
    }

private:
    void append(const char* text, std::size_t length)
    {
        if (used < size && at + 1 < size) {
            std::size_t room = size - 1 - at;
            std::memcpy(buffer + at, text, length < room ? length : room);
        }
        at += length;
    }

    char* buffer;
    std::size_t size;
    std::size_t at;   // where the entry's next character goes (past the end when it does not fit)
    std::size_t used; // where the entry begins
};

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
           | (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

} // namespace

MyZumvoce::MyZumvoce(audioMasterCallback audioMaster) : SynthCore(audioMaster)
{
    copyString(effectName, info::kName, 31);
    copyString(productString, info::kName, 31);
    copyString(vendorString, info::kVendor, 31);
    vendorVersion = info::kVendorVersion;
    setUniqueID(fourCharCode(info::kUniqueId));
    setNumInputs(info::kInputs);
    setNumOutputs(info::kOutputs);
    setInitialDelay(info::kLatency);
    // The editor makes itself this plug-in's editor; the knob mode is one for the whole process.
    GUIEditor* guiEditor = new GUIEditor(this, records, kParamCount, info::kBackgroundId);
    guiEditor->setKnobMode(VSTGUI::kLinearMode);

    module.reset(new MoZumvoce(this));
    module->input = &moduleHost->input;
    const SharedFloat** links[3] = {&module->sens, &module->color, &module->mix};
    const char* names[3] = {"Sens", "Color", "Mix"};
    for (int k = 0; k < 3; ++k) {
        ParamRecord* record = findRecord(names[k]);
        *links[k] = record ? &record->value : &zeroValue;
    }
    moduleHost->outputSource = &module->output;
    loadFactoryBank();
    curProgram = 0;
    for (int i = 0; i < kParamCount; ++i)
        setParameter(i, programs[0].values[i]);
    setSampleRate(44100.0f);
}

MyZumvoce::~MyZumvoce()
{
    // The module goes first; the framework then frees the host that still points at it.
    module.reset();
}

void MyZumvoce::loadFactoryBank()
{
    // The bank is the same for every instance: the first reads it, the others copy the programs
    // it read, and each then takes the program in force as reading the bank would.
    struct Programs {
        ProgramSlot slots[kProgramCount];
    };
    static const Programs factory = [this] {
        readFactoryBank();
        Programs read;
        std::copy(programs, programs + kProgramCount, read.slots);
        return read;
    }();
    std::copy(factory.slots, factory.slots + kProgramCount, programs);
    for (int i = 0; i < kParamCount; ++i)
        setParameter(i, programs[curProgram].values[i]);
}

void MyZumvoce::readFactoryBank()
{
    // The bank is found through this library's own module, whatever its file is called.
    std::size_t size = 0;
    const unsigned char* bank = platform::findResource("FXB", info::kFactoryBankId, &size);
    if (bank == nullptr || size < kBankHeaderSize)
        return;
    std::uint32_t chunkSize = bigEndian32(bank + kBankHeaderSize - 4);
    if (chunkSize > size - kBankHeaderSize)
        chunkSize = static_cast<std::uint32_t>(size - kBankHeaderSize);
    setChunk(const_cast<unsigned char*>(bank + kBankHeaderSize), static_cast<VstInt32>(chunkSize), false);
}

VstInt32 MyZumvoce::getChunk(void** data, bool isPreset)
{
    std::memset(chunk, 0, sizeof(chunk));
    // The identifier's bytes as a little-endian integer.
    std::memcpy(chunk, info::kChunkMagic, 4);
    ChunkWriter writer(chunk, sizeof(chunk), 4);
    if (isPreset) {
        for (int i = 0; i < kParamCount; ++i) {
            writer.text(records[i].name);
            writer.text("=");
            writer.hex<8>(bitsOfFloat(programs[curProgram].values[i]));
            writer.endEntry();
        }
    } else {
        for (int p = 0; p < kProgramCount; ++p) {
            writer.hex<2>(static_cast<unsigned>(p));
            writer.text("_Name_=");
            writer.text(programs[p].name);
            writer.endEntry();
            for (int i = 0; i < kParamCount; ++i) {
                writer.hex<2>(static_cast<unsigned>(p));
                writer.text(records[i].name);
                writer.text("=");
                writer.hex<8>(bitsOfFloat(programs[p].values[i]));
                writer.endEntry();
            }
        }
    }
    *data = chunk;
    return isPreset ? kProgramChunkSize : kChunkSize;
}

VstInt32 MyZumvoce::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    const char* text = static_cast<const char*>(data);
    std::size_t length = (text == nullptr || byteSize < 0) ? 0 : static_cast<std::size_t>(byteSize);
    // The first four bytes are the identifier; they are not compared.
    std::size_t pos = 4;
    while (pos < length && text[pos] != 0) {
        const char* entry = text + pos;
        std::size_t limit = length - pos;
        const void* end = std::memchr(entry, 0, limit);
        std::size_t entryLength =
            end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - entry) : limit;
        pos += entryLength + 1;

        const char* equals = static_cast<const char*>(std::memchr(entry, '=', entryLength));
        if (equals == nullptr)
            continue;
        std::size_t keyEnd = static_cast<std::size_t>(equals - entry);
        const char* valueText = equals + 1;
        std::size_t valueLength = entryLength - keyEnd - 1;

        int program = curProgram;
        std::size_t keyStart = 0;
        if (!isPreset) {
            unsigned number = 0;
            readHex(entry, entryLength, 2, &number);
            if (number >= static_cast<unsigned>(kProgramCount))
                continue;
            program = static_cast<int>(number);
            keyStart = 2;
            if (keyEnd < keyStart)
                continue;
        }
        char key[32];
        std::size_t keyLength = keyEnd - keyStart;
        if (keyLength >= sizeof(key))
            continue; // longer than any parameter name
        std::memcpy(key, entry + keyStart, keyLength);
        key[keyLength] = 0;

        if (!isPreset && std::strcmp(key, "_Name_") == 0) {
            std::size_t n = valueLength < 23 ? valueLength : 23;
            std::memcpy(programs[program].name, valueText, n);
            programs[program].name[n] = 0;
            continue;
        }
        int index = findParamIndex(key);
        if (index < 0)
            continue;
        unsigned bits = 0;
        // A value without a digit names nothing: the stored value stays.
        if (!readHex(valueText, valueLength, 8, &bits))
            continue;
        programs[program].values[index] = floatFromBits(bits);
        if (isPreset)
            setParameter(index, programs[program].values[index]);
    }
    for (int i = 0; i < kParamCount; ++i)
        setParameter(i, programs[curProgram].values[i]);
    return 1;
}

void MyZumvoce::menuChanged(int index, VSTGUI::CControl* control)
{
    (void)index, (void)control;
}

void MyZumvoce::textChanged(int index, VSTGUI::CControl* control)
{
    (void)index, (void)control;
}

void MyZumvoce::buttonChanged(int index, VSTGUI::CControl* control)
{
    (void)index, (void)control;
}
