// Shared ownership for pictures and views: whoever keeps a pointer calls remember, and gives it
// back with forget; the last forget deletes the object. The count is atomic: pictures are shared
// by the editors of every instance, which hosts may drive from different threads.
#pragma once

#include <atomic>

namespace VSTGUI {

class CReferenceCounter {
public:
    CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;
    virtual ~CReferenceCounter() = default;

    virtual void remember() { nbReference.fetch_add(1, std::memory_order_relaxed); }
    virtual void forget()
    {
        // The last holder must see every other holder's writes before it deletes.
        if (nbReference.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int getNbReference() const { return nbReference.load(std::memory_order_relaxed); }

private:
    std::atomic<int> nbReference{1}; // the creator's reference
};

} // namespace VSTGUI
