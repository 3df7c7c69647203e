// A rectangle of 32-bit floating-point coordinates.
#include "imaging/float_rect.h"

#include <algorithm>
#include <cmath>
#include <utility>

void FloatRect::Set(float l, float t, float r, float b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
}

void FloatRect::FromRect(const RECT& rect) {
    Set(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
        static_cast<float>(rect.bottom));
}

// A reversed rectangle has a negative width or height, so it is empty too.
bool FloatRect::IsEmpty() const { return Width() <= 0.000001f || Height() <= 0.000001f; }

// The rectangle is overwritten even when the overlap is empty; {0,0,10,10} with {5,5,20,20}
// becomes {5,5,10,10} and returns true.
bool FloatRect::Intersect(const FloatRect& other) {
    Set(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
        std::min(bottom, other.bottom));
    return !IsEmpty();
}

void FloatRect::Normalize() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// The integer rectangle always covers the float one: {0.5, 1.2, 3.1, 4.0} gives {0, 1, 4, 4}.
RECT FloatRect::ToIntRect() const {
    return RECT{static_cast<LONG>(std::floor(left)), static_cast<LONG>(std::floor(top)),
                static_cast<LONG>(std::ceil(right)), static_cast<LONG>(std::ceil(bottom))};
}
