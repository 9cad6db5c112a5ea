// Shared ownership for pictures and views: whoever keeps a pointer calls remember, and gives it
// back with forget; the last forget deletes the object. Used on the user-interface thread only.
#pragma once

namespace VSTGUI {

class CReferenceCounter {
public:
    CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;
    virtual ~CReferenceCounter() = default;

    virtual void remember() { ++nbReference; }
    virtual void forget()
    {
        if (--nbReference == 0)
            delete this;
    }
    int getNbReference() const { return nbReference; }

private:
    int nbReference = 1; // the creator's reference
};

} // namespace VSTGUI
