// A pixel rectangle: left and top inside, right and bottom just outside, so an empty
// rectangle (right == left or bottom == top) holds no pixel.
#pragma once

#include "CPoint.h"

namespace VSTGUI {

struct CRect {
    CRect() = default;
    CRect(CCoord left, CCoord top, CCoord right, CCoord bottom) : left(left), top(top), right(right), bottom(bottom) {}

    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    CPoint topLeft() const { return CPoint(left, top); }

    bool pointInside(const CPoint& where) const
    {
        return where.h >= left && where.h < right && where.v >= top && where.v < bottom;
    }
    CRect& offset(CCoord dh, CCoord dv)
    {
        left += dh;
        right += dh;
        top += dv;
        bottom += dv;
        return *this;
    }
    // The common part of both; empty when they do not overlap.
    CRect intersection(const CRect& other) const
    {
        CRect r(left > other.left ? left : other.left, top > other.top ? top : other.top,
                right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom);
        if (r.isEmpty())
            r.right = r.left, r.bottom = r.top;
        return r;
    }
    bool rectOverlap(const CRect& other) const { return !intersection(other).isEmpty(); }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }

    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
};

} // namespace VSTGUI
