// A rectangle of 32-bit floating-point coordinates, used by picture and candidate layout.
#pragma once

#include "platform/win32/types.h"

struct FloatRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    void Set(float l, float t, float r, float b);
    void Clear() { Set(0, 0, 0, 0); }
    void FromRect(const RECT& rect);
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    // Width or height at most 0.000001.
    bool IsEmpty() const;
    // Becomes the common part of both; false when that is empty.
    bool Intersect(const FloatRect& other);
    void Normalize();
    // Left and top rounded down, right and bottom rounded up.
    RECT ToIntRect() const;
};
