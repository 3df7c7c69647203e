// Which row routine Bmp32_StretchBlend uses for 32-bit pixels: the best the processor offers (double
// precision in AVX2 registers), the SSE2 one (integer sums, floating point only for whole numbers) or
// the plain C++ one. All give the same bytes; tests select each in turn to prove it.
#pragma once

enum class StretchBlendPath { Best, Sse2, Plain };

// Takes effect for the calls that start afterwards, on every thread.
void SelectStretchBlendPath(StretchBlendPath path);
