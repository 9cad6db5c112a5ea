// The instance the inputs of a target run on: one instance, put back into its state when new
// after each input (FuzzFreshState.h), rather than a new one each time. Every kVerifyEvery-th
// input runs on a new instance first and then on the kept one, and the two must leave the same
// digest of what they answered: the proof that the kept instance is as good as a new one. With
// ZV_FUZZ_FRESH_INSTANCE set in the environment every input gets a new instance instead.
//
// Instance: FuzzPlugin (the VST 2.4 entry) or FuzzClapPlugin (the CLAP adapter), each a new
// instance when constructed, with its plug-in object as `plugin`. A session is called as
// session(input, instance, digest), digest null when nothing is compared; fuzzNote adds bytes
// to a digest.
#pragma once

#include "FuzzFreshState.h"
#include "FuzzInput.h"

#include <cstdint>
#include <cstdlib>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

inline void fuzzNote(std::uint64_t* digest, const void* data, std::size_t size)
{
    if (digest == nullptr)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        *digest = (*digest ^ bytes[i]) * 0x100000001b3ull;
}

template <class Instance>
class FuzzKeptInstance {
public:
    FuzzKeptInstance() : keptState(kept.plugin), freshEach(std::getenv("ZV_FUZZ_FRESH_INSTANCE") != nullptr)
    {
#if defined(__SSE__)
        // The audio path sets the thread's flush-to-zero mode and leaves it so; every input
        // starts from the mode the process started with, as a new host thread would.
        startCsr = _mm_getcsr();
#endif
    }

    template <class Session>
    void run(FuzzInput input, Session session)
    {
        restoreCsr();
        if (freshEach) {
            Instance fresh;
            session(input, fresh, nullptr);
            return;
        }
        // The first input finds the kept instance new.
        const bool verify = count > 0 && count % kVerifyEvery == 0;
        ++count;
        std::uint64_t freshDigest = kDigestStart, keptDigest = kDigestStart;
        if (verify) {
            Instance fresh;
            FuzzInput copy = input;
            session(copy, fresh, &freshDigest);
            restoreCsr();
        }
        session(input, kept, verify ? &keptDigest : nullptr);
        ZV_FUZZ_CHECK(!verify || keptDigest == freshDigest,
                      "the kept instance, put back into its state when new, answered otherwise than a new instance "
                      "(digests %016llx and %016llx); ZV_FUZZ_FRESH_INSTANCE=1 gives every input a new instance",
                      static_cast<unsigned long long>(keptDigest), static_cast<unsigned long long>(freshDigest));
        // At once rather than before the next input: what the session made (the editor's frame,
        // say) is given back within the input, as libFuzzer's leak detection expects.
        keptState.restore(kept.plugin);
    }

private:
    static constexpr long kVerifyEvery = 32;
    static constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325ull;

    void restoreCsr()
    {
#if defined(__SSE__)
        _mm_setcsr(startCsr);
#endif
    }

    Instance kept;
    FuzzFreshState keptState;
    const bool freshEach;
    long count = 0;
#if defined(__SSE__)
    unsigned startCsr = 0;
#endif
};
