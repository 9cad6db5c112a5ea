// A pixel position: h to the right, v downwards, in frame coordinates.
#pragma once

namespace VSTGUI {

typedef int CCoord;

struct CPoint {
    CPoint() = default;
    CPoint(CCoord h, CCoord v) : h(h), v(v) {}

    CPoint& offset(CCoord dh, CCoord dv)
    {
        h += dh;
        v += dv;
        return *this;
    }
    bool operator==(const CPoint& other) const { return h == other.h && v == other.v; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }

    CCoord h = 0;
    CCoord v = 0;
};

} // namespace VSTGUI
