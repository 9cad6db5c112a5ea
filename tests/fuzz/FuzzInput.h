// Decoding helpers shared by the fuzz targets: a reader over the fuzzer's bytes that never fails
// (past the end it gives zeros), and the check that turns a broken invariant into a crash that
// libFuzzer reports with the input.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Turns a block of bytes into typed values through one cursor that only moves forward. The number,
// float and text decoders all take their bytes through u8, while bytes() copies a range and moves
// the cursor itself. The order of calls is therefore the input format: adding, dropping or
// swapping a read in a target shifts every later value and changes what a saved input replays.
// Copying a FuzzInput copies the cursor but shares the bytes, so both copies decode the same
// values independently. The two macros print to stderr in printf style; a failed check then
// aborts.
#define ZV_FUZZ_CHECK(condition, ...)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #condition);                         \
            std::fprintf(stderr, __VA_ARGS__);                                                                         \
            std::fputc('\n', stderr);                                                                                  \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// With ZV_FUZZ_TRACE set in the environment, a target tells what it does with an input: run it
// on one file (a finding, say) to read the host actions behind it.
inline bool fuzzTracing()
{
    // Read once, on the first call, so later changes to the environment have no effect. Only
    // presence counts: a value of 0 turns tracing on too.
    static const bool on = std::getenv("ZV_FUZZ_TRACE") != nullptr;
    return on;
}

// The arguments are evaluated only while tracing is on, so they must not read from the input or
// change state; otherwise a traced run would decode differently.
#define ZV_FUZZ_TRACE(...)                                                                                             \
    do {                                                                                                               \
        if (fuzzTracing()) {                                                                                           \
            std::fprintf(stderr, __VA_ARGS__);                                                                         \
            std::fputc('\n', stderr);                                                                                  \
        }                                                                                                              \
    } while (0)

class FuzzInput {
public:
    // Keeps the pointer without copying, so the buffer must outlive this reader and its copies.
    FuzzInput(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool empty() const { return pos >= size; }
    std::size_t remaining() const { return pos < size ? size - pos : 0; }

    std::uint8_t u8() { return pos < size ? data[pos++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | (static_cast<std::uint32_t>(u16()) << 16); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // Spends a whole byte on its lowest bit; false once the bytes have run out.
    bool flag() { return (u8() & 1) != 0; }

    // Any 32-bit pattern: NaN, infinities and denormals included.
    float rawFloat()
    {
        std::uint32_t bits = u32();
        float value;
        // Copying the bytes avoids the undefined behaviour of reading an integer through a float
        // pointer.
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // A value a host might send, or one at the edges, or any pattern at all.
    float anyFloat()
    {
        static const float edges[] = {0.0f,
                                      -0.0f,
                                      1.0f,
                                      -1.0f,
                                      0.5f,
                                      0.999999f,
                                      1.000001f,
                                      -1e-30f,
                                      1e-45f,
                                      2.0f,
                                      1e30f,
                                      -1e30f,
                                      std::numeric_limits<float>::max(),
                                      -std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN()};
        // Half of the byte values lead to the 0..1 range, a quarter each to the edges and to raw
        // patterns. With no bytes left, choice and index are both 0, giving 0.0.
        unsigned choice = u8() % 4;
        if (choice == 0)
            return edges[u8() % (sizeof(edges) / sizeof(edges[0]))];
        if (choice == 1)
            return rawFloat();
        // Both ends are reachable: 0 gives 0.0 and 65535 gives exactly 1.0.
        return static_cast<float>(u16()) / 65535.0f; // within 0..1
    }

    // A sample rate: the usual ones, the extremes, and anything.
    float sampleRate()
    {
        static const float rates[] = {8000.0f,
                                      11025.0f,
                                      22050.0f,
                                      44100.0f,
                                      48000.0f,
                                      50000.0f,
                                      50001.0f,
                                      88200.0f,
                                      96000.0f,
                                      192000.0f,
                                      384000.0f,
                                      1e9f,
                                      0.0f,
                                      -44100.0f,
                                      1.0f,
                                      0.4f,
                                      199.0f,
                                      499.0f,
                                      500.0f,
                                      1000000.0f,
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity()};
        // A byte divisible by 8 selects a raw pattern. An exhausted input lands here too and
        // yields a rate of 0, not the table's first entry.
        if (u8() % 8 == 0)
            return rawFloat();
        return rates[u8() % (sizeof(rates) / sizeof(rates[0]))];
    }

    // Up to maxLength bytes as they come; a NUL ends the text early.
    std::string text(std::size_t maxLength)
    {
        // One byte picks the length, so it never exceeds 255 whatever maxLength is. With maxLength
        // 8, a byte of 20 gives 20 % 9 = 2.
        std::size_t length = u8() % (maxLength + 1);
        std::string result;
        for (std::size_t i = 0; i < length && !empty(); ++i) {
            char c = static_cast<char>(u8());
            // The NUL is consumed but the rest of the chosen length is not, so the next read
            // starts right behind it.
            if (c == 0)
                break;
            result += c;
        }
        return result;
    }

    std::vector<std::uint8_t> bytes(std::size_t count)
    {
        // Clamped rather than padded with zeros: asking for 10 with 3 left returns 3, so callers
        // must use the result's size.
        std::size_t n = count < remaining() ? count : remaining();
        std::vector<std::uint8_t> result(data + pos, data + pos + n);
        pos += n;
        return result;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    // Never passes size, which keeps the subtraction in remaining() from wrapping.
    std::size_t pos = 0;
};
