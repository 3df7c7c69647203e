// Coordinate arithmetic of the layout: sums and halves of 32-bit coordinates that wrap around like the
// framework's integer registers do, instead of overflowing (rectangles come from skin files, so any value
// can arrive).
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace uifw {

// The low 32 bits of a wider result, read as a signed coordinate.
constexpr LONG WrapCoord(int64_t v) {
    return static_cast<LONG>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

constexpr LONG AddCoord(LONG a, LONG b) { return WrapCoord(int64_t{a} + b); }
constexpr LONG SubCoord(LONG a, LONG b) { return WrapCoord(int64_t{a} - b); }

// Width and height of a rectangle (negative for an inverted one).
constexpr LONG RectWidth(const RECT& r) { return SubCoord(r.right, r.left); }
constexpr LONG RectHeight(const RECT& r) { return SubCoord(r.bottom, r.top); }

// The rectangle moved by dx, dy.
constexpr RECT OffsetRectBy(const RECT& r, LONG dx, LONG dy) {
    return RECT{AddCoord(r.left, dx), AddCoord(r.top, dy), AddCoord(r.right, dx), AddCoord(r.bottom, dy)};
}

}  // namespace uifw
