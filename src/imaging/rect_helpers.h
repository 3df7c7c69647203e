// Integer rectangle helpers used by the drawing and layout code. Each accepts a missing rectangle and
// then does nothing or returns 0.
#pragma once

#include "platform/win32/types.h"

LONG RectWidth(const RECT* rect);
LONG RectHeight(const RECT* rect);
bool IsRectZero(const RECT* rect);
// Not (left < right and top < bottom); a missing rectangle counts as empty.
bool IsRectEmptyOrInverted(const RECT* rect);
void NormalizeRect(RECT* rect);
void MoveRectTo(RECT* rect, LONG x, LONG y);
void OffsetRectTo(RECT* rect, const RECT* other);
void CenterRectAt(RECT* rect, POINT point);
void CenterRectX(RECT* rect, LONG x);
void CenterRectY(RECT* rect, LONG y);
void ExpandRect(RECT* rect, LONG dl, LONG dt, LONG dr, LONG db);
void ShrinkRect(RECT* rect, LONG dx, LONG dy);
bool EqualRects(const RECT* a, const RECT* b);
void ScaleRect(RECT* rect, int numerator, int denominator);
void ScalePoint(POINT* point, int numerator, int denominator);
POINT RectCenter(const RECT* rect);
// Fits the rectangle's size into the bounds (always, or only when it is larger) keeping its aspect,
// centred on the bounds' centre with even sides.
void FitRect(RECT* rect, const RECT* bounds, bool always);

// The Windows arithmetic helper: number × numerator / denominator rounded half away from zero with a
// 64-bit intermediate; -1 for a zero denominator or a result beyond 32 bits.
int MulDiv(int number, int numerator, int denominator);
