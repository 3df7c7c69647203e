// Integer rectangle helpers.
#include "imaging/rect_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// An inverted rectangle gives a negative size.
LONG RectWidth(const RECT* rect) { return rect ? rect->right - rect->left : 0; }
LONG RectHeight(const RECT* rect) { return rect ? rect->bottom - rect->top : 0; }

bool IsRectZero(const RECT* rect) {
    return rect && rect->left == 0 && rect->top == 0 && rect->right == 0 && rect->bottom == 0;
}

// A zero-width or zero-height rectangle counts as empty too, e.g. {0, 0, 0, 5}.
bool IsRectEmptyOrInverted(const RECT* rect) {
    return !rect || !(rect->left < rect->right && rect->top < rect->bottom);
}

void NormalizeRect(RECT* rect) {
    if (!rect) return;
    if (rect->left > rect->right) std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
}

// Keeps the size and moves the top-left corner: {10, 10, 30, 20} moved to (0, 0) becomes {0, 0,
// 20, 10}.
void MoveRectTo(RECT* rect, LONG x, LONG y) {
    if (!rect) return;
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    *rect = RECT{x, y, x + w, y + h};
}

void OffsetRectTo(RECT* rect, const RECT* other) {
    if (!rect || !other) return;
    MoveRectTo(rect, other->left, other->top);
}

void CenterRectAt(RECT* rect, POINT point) {
    if (!rect) return;
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    // Halving truncates, so an odd side puts the extra pixel after the point: width 5 centred at x
    // 10 spans 8 to 13.
    MoveRectTo(rect, point.x - w / 2, point.y - h / 2);
}

void CenterRectX(RECT* rect, LONG x) {
    if (!rect) return;
    const LONG w = rect->right - rect->left;
    rect->left = x - w / 2;
    rect->right = rect->left + w;
}

void CenterRectY(RECT* rect, LONG y) {
    if (!rect) return;
    const LONG h = rect->bottom - rect->top;
    rect->top = y - h / 2;
    rect->bottom = rect->top + h;
}

// Positive amounts grow each side outward; ShrinkRect passes them negated.
void ExpandRect(RECT* rect, LONG dl, LONG dt, LONG dr, LONG db) {
    if (!rect) return;
    rect->left -= dl;
    rect->top -= dt;
    rect->right += dr;
    rect->bottom += db;
}

void ShrinkRect(RECT* rect, LONG dx, LONG dy) { ExpandRect(rect, -dx, -dy, -dx, -dy); }

bool EqualRects(const RECT* a, const RECT* b) { return a && b && *a == *b; }

void ScaleRect(RECT* rect, int numerator, int denominator) {
    if (!rect) return;
    // Each edge is rounded on its own, so the scaled width can differ by one from the scaled
    // original width.
    rect->left = MulDiv(rect->left, numerator, denominator);
    rect->top = MulDiv(rect->top, numerator, denominator);
    rect->right = MulDiv(rect->right, numerator, denominator);
    rect->bottom = MulDiv(rect->bottom, numerator, denominator);
}

void ScalePoint(POINT* point, int numerator, int denominator) {
    if (!point) return;
    point->x = MulDiv(point->x, numerator, denominator);
    point->y = MulDiv(point->y, numerator, denominator);
}

POINT RectCenter(const RECT* rect) {
    if (!rect) return POINT{};
    return POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
}

void FitRect(RECT* rect, const RECT* bounds, bool always) {
    if (!rect || !bounds) return;
    const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
    const LONG bw = bounds->right - bounds->left, bh = bounds->bottom - bounds->top;
    LONG w = width, h = height;
    // Without `always`, a rectangle that already fits keeps its size and is only recentred.
    if (always || width > bw || height > bh) {
        double f = 1.0;
        if (bw != 0 && bh != 0) {
            // The larger ratio makes both sides fit: 200 × 100 into bounds {0, 0, 100, 100} gives
            // f 2, size 100 × 50, result {0, 25, 100, 75}. A zero-sized bound leaves f at 1.
            f = std::max(static_cast<double>(height) / bh, static_cast<double>(width) / bw);
        }
        w = static_cast<LONG>(width / f);
        h = static_cast<LONG>(height / f);
    }
    // Both halves use w / 2, so an odd size loses one pixel: a width of 101 comes out 100.
    const LONG cx = (bounds->left + bounds->right) / 2, cy = (bounds->top + bounds->bottom) / 2;
    *rect = RECT{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    // Rounds half away from zero, as the Windows function does.
    int64_t q = product / denominator;
    const int64_t r = product % denominator;
    // A remainder of at least half the divisor moves the quotient away from zero: 5 × 1 / 2 gives
    // 2 remainder 1, then 3; −5 × 1 / 2 gives −3.
    if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(denominator)))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}
