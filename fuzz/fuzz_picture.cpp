// Picture bytes that are not PNG (JPEG, BMP, GIF, TGA and whatever else arrives) through the platform
// decoder path of the still-picture loader.
#include <cstddef>
#include <cstdint>

#include "imaging/picture_loader.h"
#include "imaging/png_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22) || HasPngSignature(data, size)) return 0;
    HBITMAP picture = LoadPictureFromMemory(static_cast<DWORD>(size), data);
    if (picture) DeleteObject(picture);
    return 0;
}
