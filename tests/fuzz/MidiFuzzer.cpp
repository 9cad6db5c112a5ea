// The MIDI path with any events: rounds of a batch (a few events, more than the queue's 600, or a
// count below the pointers' number; any type, size, time and data bytes) through processEvents,
// then a block of 1..2048 frames (one detector window) through processReplacing. A block of
// finite input gives finite output within +-1.0 (once a window's length has passed since a
// non-finite sample), and the controllers leave every parameter within 0..1. Each input finds
// the instance as a new one (FuzzKeptInstance.h).
#include "FuzzBlock.h"
#include "FuzzEventBatch.h"
#include "FuzzKeptInstance.h"
#include "FuzzPlugin.h"

namespace {
constexpr int kRounds = 8;
constexpr std::size_t kWindow = 2048; // the detector's window at 44.1 kHz

void session(FuzzInput& in, FuzzPlugin& p, std::uint64_t* digest)
{
    FuzzBlock block;
    // Its room is kept from input to input: a batch is made anew each round.
    static FuzzEventBatch batch;
    std::size_t finiteRun = kWindow;
    for (int round = 0; round < kRounds && (round == 0 || !in.empty()); ++round) {
        unsigned shape = in.u8();
        int count = 0;
        switch (shape % 4) {
        case 0:
        case 1:
            count = static_cast<int>(in.u8() % 17);
            break;
        case 2:
            count = 600 + static_cast<int>(in.u16() % 3500);
            break;
        default:
            count = static_cast<int>(in.u8() % 8);
            break;
        }
        batch.decode(in, count);
        if (shape % 4 == 3)
            batch.setClaimedCount(-static_cast<VstInt32>(in.u8()) + static_cast<VstInt32>(in.u8() % 4));
        batch.trace();
        p.dispatch(effProcessEvents, 0, 0, batch.events());

        // Up to one detector window: the engine runs any block as sub-blocks of 2 ms, so a longer
        // block only does what the next rounds do, at a higher cost per input.
        int frames = 1 + static_cast<int>(in.u16() % kWindow);
        block.fill(in, frames);
        block.render(p.effect, frames, false);
        block.trace("processReplacing");
        block.checkAfterFiniteRun(&finiteRun, kWindow, "a block of finite input");
        block.noteOutput([digest](const void* bytes, std::size_t size) { fuzzNote(digest, bytes, size); });
        p.checkParameters("MIDI events");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzKeptInstance<FuzzPlugin> instance;
    instance.run(FuzzInput(data, size), session);
    return 0;
}
