// Picture bytes that are not PNG: JPEG through libjpeg-turbo, and BMP, GIF and TGA through the stb_image the
// program compiles in itself (so this build instruments it), with the size checks in front of both.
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
