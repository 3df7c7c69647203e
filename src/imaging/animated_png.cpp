// Animated PNG pictures. libpng as shipped has no animation support, so the chunks are walked here:
// the animation control chunk, each frame's control chunk, and the frame data (IDAT for the default
// image, fdAT after it). Each frame is then decoded by handing stock libpng a single-frame PNG built
// from the header with the frame's size, the chunks that came before the image data, and the frame's
// data, which also gives palette and low-bit-depth frames the same "expand" transform still pictures get.
#include "imaging/animated_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "imaging/png_decode.h"
#include "platform/log/log.h"
#include "platform/win32/format.h"

// Frees every frame's bitmap through Clear.
AnimatedPngFrames::~AnimatedPngFrames() { Clear(); }

// Deletes each frame's GDI bitmap and resets the counts, so a failed load leaves an empty,
// reusable result.
void AnimatedPngFrames::Clear() {
    for (AnimatedPngFrame& f : frames) {
        if (f.bitmap) DeleteObject(f.bitmap);
    }
    frames.clear();
    count = 0;
    width = height = 0;
}

namespace {

// Big-endian reads, as PNG stores numbers.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Writes v most significant byte first.
void PutBe32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

// A chunk is length, type, data, CRC; the CRC covers type and data only, hence starting at `at`
// and length + 4.
void PutChunk(std::string& out, const char* type, const uint8_t* data, size_t length) {
    PutBe32(out, static_cast<uint32_t>(length));
    const size_t at = out.size();
    out.append(type, 4);
    if (length) out.append(reinterpret_cast<const char*>(data), length);
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(out.data() + at), static_cast<uInt>(length + 4));
    PutBe32(out, static_cast<uint32_t>(crc));
}

// One fcTL's fields; present stays false for a default image without a control chunk.
struct FrameControl {
    bool present = false;
    uint32_t width = 0, height = 0, x = 0, y = 0;
    uint16_t delayNum = 0, delayDen = 0;
    uint8_t dispose = 0, blend = 0;
};

struct FrameData {
    FrameControl control;
    std::string data;  // concatenated zlib stream of the frame
};

// A reason for failing, logged as libpng's own errors are.
struct Failure {
    const char* message = nullptr;
};

// Chunks begin after the eight signature bytes.
constexpr size_t kSignature = 8;

// Splits the file into the header, the chunks before the image data, and one FrameData per frame
// with its zlib stream. frames[0] is always the default image; frames after it come from control
// chunks following the image data.
bool Walk(const uint8_t* bytes, size_t size, std::string* ihdr, std::string* before, bool* animated,
          uint32_t* frameCount, std::vector<FrameData>* frames, Failure* failure) {
    size_t pos = kSignature;
    bool seenIdat = false, seenIend = false;
    uint32_t expectedSequence = 0;
    FrameControl pending;
    bool defaultStarted = false;
    // Chunks after IEND are never read.
    while (pos < size && !seenIend) {
        // Each chunk needs at least 12 bytes: length, type and CRC.
        if (size - pos < 12) return failure->message = "io error", false;
        const uint32_t length = Be32(bytes + pos);
        // The declared length must fit in what is left of the buffer after those 12 bytes.
        if (length > 0x7FFFFFFFu || length > size - pos - 12) return failure->message = "io error", false;
        const char* type = reinterpret_cast<const char*>(bytes + pos + 4);
        const uint8_t* data = bytes + pos + 8;
        const size_t whole = size_t{length} + 12;
        auto is = [&](const char* t) { return std::memcmp(type, t, 4) == 0; };
        // The first chunk must be the header.
        if (pos == kSignature && !is("IHDR")) return failure->message = "IHDR must be first", false;
        if (is("IHDR")) {
            // A second header is rejected, as is any header not exactly 13 bytes.
            if (length != 13 || !ihdr->empty()) return failure->message = "invalid IHDR", false;
            ihdr->assign(reinterpret_cast<const char*>(data), 13);
        } else if (is("acTL")) {
            // Only the first acTL before image data sets the frame count; later ones are ignored.
            if (length != 8) return failure->message = "invalid acTL", false;
            // Only an animation control chunk ahead of the image data makes the picture animated.
            if (!seenIdat && !*animated) {
                *animated = true;
                *frameCount = Be32(data);
            }
        } else if (is("fcTL")) {
            if (length != 26) return failure->message = "invalid fcTL", false;
            // fcTL and fdAT share one sequence counter starting at 0, so each must carry the next
            // number.
            if (Be32(data) != expectedSequence++)
                return failure->message = "out-of-order sequence number", false;
            FrameControl c;
            c.present = true;
            c.width = Be32(data + 4);
            c.height = Be32(data + 8);
            c.x = Be32(data + 12);
            c.y = Be32(data + 16);
            c.delayNum = Be16(data + 20);
            c.delayDen = Be16(data + 22);
            c.dispose = data[24];
            c.blend = data[25];
            if (seenIdat) {
                frames->push_back(FrameData{c, {}});
            } else {
                // Before the image data, the control chunk belongs to the default image and waits
                // for the first IDAT.
                pending = c;
            }
        } else if (is("IDAT")) {
            if (!defaultStarted) {
                defaultStarted = true;
                // The default image is a frame of its own: with the control chunk before it, or
                // without one.
                frames->insert(frames->begin(), FrameData{pending, {}});
            } else if (seenIdat && frames->size() > 1) {
                return failure->message = "IDAT after frame data", false;
            }
            seenIdat = true;
            // All IDAT chunks go into frames[0]'s stream, in order.
            frames->front().data.append(reinterpret_cast<const char*>(data), length);
        } else if (is("fdAT")) {
            if (length < 4) return failure->message = "invalid fdAT", false;
            if (Be32(data) != expectedSequence++)
                return failure->message = "out-of-order sequence number", false;
            // fdAT needs a frame after the default image to add to; its first 4 bytes are the
            // sequence number and are dropped from the data.
            if (!seenIdat || frames->size() < 2) return failure->message = "fdAT without fcTL", false;
            frames->back().data.append(reinterpret_cast<const char*>(data + 4), length - 4);
        } else if (is("IEND")) {
            seenIend = true;
        } else if (!seenIdat) {
            // Palette, transparency, gamma and the like: every frame's stream needs them.
            before->append(reinterpret_cast<const char*>(bytes + pos), whole);
        }
        pos += whole;
    }
    if (ihdr->empty()) return failure->message = "missing IHDR", false;
    // A file without image data or an end chunk fails.
    if (!seenIend || !seenIdat) return failure->message = "io error", false;
    return true;
}

// Builds a one-frame PNG for libpng: the signature, the header with the frame's size, the chunks
// copied from before the image data, the frame's data as one IDAT, and an end chunk.
std::string FrameStream(const std::string& ihdr, const std::string& before, const FrameData& frame) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header = ihdr;
    const uint8_t size[8] = {
        static_cast<uint8_t>(frame.control.width >> 24),  static_cast<uint8_t>(frame.control.width >> 16),
        static_cast<uint8_t>(frame.control.width >> 8),   static_cast<uint8_t>(frame.control.width),
        static_cast<uint8_t>(frame.control.height >> 24), static_cast<uint8_t>(frame.control.height >> 16),
        static_cast<uint8_t>(frame.control.height >> 8),  static_cast<uint8_t>(frame.control.height)};
    // The first 8 header bytes are width and height; the rest of the header is kept as the
    // canvas's.
    std::memcpy(header.data(), size, 8);
    PutChunk(out, "IHDR", reinterpret_cast<const uint8_t*>(header.data()), header.size());
    out += before;
    PutChunk(out, "IDAT", reinterpret_cast<const uint8_t*>(frame.data.data()), frame.data.size());
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

HRESULT Fail(const wchar_t* text) {
    DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"%s", text);
    return E_FAIL;
}

}  // namespace

HRESULT LoadAnimatedPng(const BYTE* bytes, DWORD size, AnimatedPngFrames* out, uint64_t pixelsLeft) {
    // A valid buffer must hold more than the signature.
    if (!bytes || size <= 8 || !out) return E_INVALIDARG;
    out->Clear();
    if (!HasPngSignature(bytes, size)) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"invalid png signature");
        return E_FAIL;
    }
    std::string ihdr, before;
    bool animated = false;
    uint32_t frameCount = 0;
    std::vector<FrameData> found;
    Failure failure;
    const bool walked = Walk(bytes, size, &ihdr, &before, &animated, &frameCount, &found, &failure);
    // A well-formed still PNG is refused here before any walk error is looked at.
    if (walked && !animated) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"source pFile must be animated");
        return E_FAIL;
    }
    if (!walked) return Fail(win32::FormatWide(L"Png Err:%S", failure.message).c_str());
    // Header bytes 0–3 are the canvas width, 4–7 the height.
    const uint32_t canvasWidth = Be32(reinterpret_cast<const uint8_t*>(ihdr.data()));
    const uint32_t canvasHeight = Be32(reinterpret_cast<const uint8_t*>(ihdr.data()) + 4);
    if (!PictureSizeAllowed(canvasWidth, canvasHeight)) {
        return Fail(L"Png Err:image size exceeds user limits in IHDR");
    }
    // The acTL count may not exceed the frames found; a count below it leaves the extra frames
    // undecoded.
    if (frameCount == 0 || frameCount > found.size()) return Fail(L"Png Err:not enough frames");

    // Every frame becomes a bitmap of its own: their pixels together are capped as well, or a small file
    // of many large frames could ask for more memory than the machine has.
    uint64_t totalPixels = 0;
    for (uint32_t i = 0; i < frameCount; ++i) {
        const FrameControl& c = found[i].control;
        // A frame without a control chunk counts the whole canvas.
        totalPixels += c.present ? uint64_t{c.width} * c.height : uint64_t{canvasWidth} * canvasHeight;
    }
    if (totalPixels > kMaxAnimationPixels) return Fail(L"Png Err:frames too large");
    // The frames are kept while their running sum fits: with 1000 pixels left and frames of 400
    // each, two fit (800) and the third (1200) is cut.
    if (totalPixels > pixelsLeft) {
        // The caller's memory for pictures takes only the first frames: the animation is cut after them.
        uint32_t fitting = 0;
        uint64_t pixels = 0;
        for (; fitting < frameCount; ++fitting) {
            const FrameControl& c = found[fitting].control;
            pixels += c.present ? uint64_t{c.width} * c.height : uint64_t{canvasWidth} * canvasHeight;
            if (pixels > pixelsLeft) break;
        }
        // Not even the first frame fits, so nothing is loaded.
        if (fitting == 0) return Fail(L"Png Err:no picture memory left for the animation");
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"Png Warn:animation cut to %u of %u frames (picture memory)",
                 fitting, frameCount);
        frameCount = fitting;
    }

    out->frames.resize(frameCount);
    for (uint32_t i = 0; i < frameCount; ++i) {
        FrameData& data = found[i];
        FrameControl& c = data.control;
        // The default image without a control chunk takes the canvas size.
        if (!c.present) {
            c.width = canvasWidth;
            c.height = canvasHeight;
        }
        // The frame must lie on the canvas; the default image's frame must be the whole canvas.
        if (c.width == 0 || c.height == 0 || uint64_t{c.x} + c.width > canvasWidth ||
            uint64_t{c.y} + c.height > canvasHeight ||
            (i == 0 && (c.x != 0 || c.y != 0 || c.width != canvasWidth || c.height != canvasHeight))) {
            // Clear frees the bitmaps already decoded for earlier frames.
            out->Clear();
            return Fail(L"Png Err:invalid fcTL");
        }
        AnimatedPngFrame& f = out->frames[i];
        f.width = c.width;
        f.height = c.height;
        f.xOffset = c.x;
        f.yOffset = c.y;
        // Delay in milliseconds, with a zero denominator read as 100: 5/0 gives 50 ms, 1/10 gives
        // 100 ms; no control chunk gives 0.
        f.delay = c.present ? c.delayNum * 1000u / (c.delayDen == 0 ? 100u : c.delayDen) : 0;
        f.disposeOp = c.dispose;
        f.blendOp = c.blend;
        const std::string stream = FrameStream(ihdr, before, data);
        PNGError error;
        const HRESULT hr = DecodePngStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                           &f.bitmap, &error);
        if (FAILED(hr)) {
            out->Clear();
            // An E_FAIL with an empty error text logs a fixed message instead.
            if (hr == E_FAIL && error.Text()[0] == 0) return Fail(L"something didn't work, jump 1");
            // Other failure codes return E_FAIL without logging.
            return hr == E_FAIL ? Fail(error.Text()) : E_FAIL;
        }
        BITMAP bm;
        GetObjectW(f.bitmap, sizeof(bm), &bm);
        f.header.header.biSize = sizeof(BITMAPINFOHEADER);
        f.header.header.biWidth = bm.bmWidth;
        f.header.header.biHeight = bm.bmHeight;
        f.header.header.biPlanes = 1;
        f.header.header.biBitCount = 32;
        f.header.header.biCompression = BI_RGB;
        // The image size is the bitmap's row stride times its height; the header keeps the
        // bitmap's own pixel pointer.
        f.header.header.biSizeImage = static_cast<DWORD>(bm.bmWidthBytes) * static_cast<DWORD>(bm.bmHeight);
        f.header.pixels = bm.bmBits;
    }
    out->count = frameCount;
    out->width = canvasWidth;
    out->height = canvasHeight;
    return S_OK;
}

// Counts an animation's frames and pixels without decoding or bounds checks, for a caller that
// budgets picture memory ahead of LoadAnimatedPng.
bool MeasureAnimatedPng(const BYTE* bytes, DWORD size, uint32_t* frameCount, uint64_t* totalPixels) {
    if (!bytes || size <= 8 || !frameCount || !totalPixels || !HasPngSignature(bytes, size)) return false;
    std::string ihdr, before;
    bool animated = false;
    uint32_t count = 0;
    std::vector<FrameData> found;
    Failure failure;
    if (!Walk(bytes, size, &ihdr, &before, &animated, &count, &found, &failure) || !animated) return false;
    const uint32_t canvasWidth = Be32(reinterpret_cast<const uint8_t*>(ihdr.data()));
    const uint32_t canvasHeight = Be32(reinterpret_cast<const uint8_t*>(ihdr.data()) + 4);
    uint64_t pixels = 0;
    // Only frames actually found are summed, even when acTL announces more; frameCount still
    // reports the announced count.
    const size_t known = std::min<size_t>(count, found.size());
    for (size_t i = 0; i < known; ++i) {
        const FrameControl& c = found[i].control;
        pixels += c.present ? uint64_t{c.width} * c.height : uint64_t{canvasWidth} * canvasHeight;
    }
    *frameCount = count;
    *totalPixels = pixels;
    // False means a bad signature, a walk failure or a picture that is not animated.
    return true;
}
