// PNG bytes from outside: the still decoder and the animated decoder both read the same input.
#include <cstddef>
#include <cstdint>

#include "imaging/animated_png.h"
#include "imaging/picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    HBITMAP still = LoadPictureFromMemory(static_cast<DWORD>(size), data);
    if (still) DeleteObject(still);
    AnimatedPngFrames frames;
    LoadAnimatedPng(data, static_cast<DWORD>(size), &frames);
    return 0;
}
