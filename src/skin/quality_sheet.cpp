#include "skin/quality_sheet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/png_writer.h"
#include "package/storage/file_helpers.h"
#include "platform/win32/file.h"
#include "platform/win32/format.h"
#include "preview/scene_painter.h"
#include "skin/export_paths.h"
#include "skin/skin.h"

namespace {

// Larger scene pictures are refused (a hostile skin's windows can be stacked nine high).
constexpr int64_t kMaxSheetSide = 32767;
constexpr int64_t kMaxSheetPixels = int64_t{64} << 20;

// The temporary files of a sheet being written; those still listed are removed when it goes.
struct PendingFiles {
    std::vector<std::string> temporaries;
    ~PendingFiles() {
        for (const std::string& t : temporaries) std::remove(t.c_str());
    }
};

}  // namespace

HBITMAP RenderQualityScene(CSkin& skin, int scene, std::wstring* why) {
    preview::CScenePainter painter(skin.GetStatusWin(), skin.GetCandidateWin());
    painter.SetScene(scene);
    RECT extent{0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    painter.PaintScene(dc, true, &extent);
    const int64_t width = int64_t{extent.right} - extent.left + 2 * kSheetMargin;
    const int64_t height = int64_t{extent.bottom} - extent.top + 2 * kSheetMargin;
    if (width > kMaxSheetSide || height > kMaxSheetSide || width * height > kMaxSheetPixels) {
        DeleteDC(dc);
        if (why)
            *why = win32::FormatWide(L"scene %d is too large to draw (%lld x %lld pixels)", scene,
                                     static_cast<long long>(width), static_cast<long long>(height));
        return nullptr;
    }
    void* pixels = nullptr;
    HBITMAP bitmap = Bmp32_Create(dc, static_cast<int>(width), static_cast<int>(height), &pixels);
    if (!bitmap || !pixels) {
        DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
        if (why) *why = win32::FormatWide(L"no memory for the picture of scene %d", scene);
        return nullptr;
    }
    // Opaque white is 0xFF in every byte of a premultiplied pixel.
    std::memset(pixels, 0xFF, static_cast<size_t>(width * height * 4));
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetViewportOrgEx(dc, kSheetMargin - extent.left, kSheetMargin - extent.top, nullptr);
    RECT drawn{0, 0, 0, 0};
    painter.PaintScene(dc, false, &drawn);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

HRESULT WriteQualitySheet(const std::wstring& package, const std::wstring& folder, std::wstring* why) {
    std::wstring local;
    std::wstring& reason = why ? *why : local;
    if (folder.empty()) {
        reason = L"no folder given for the scene pictures";
        return E_FAIL;
    }
    if (!zuno::CreateDirs(JoinFolder(folder, L"scene1.png"))) {
        reason = L"cannot create the folder " + folder + L" for the scene pictures";
        return E_FAIL;
    }
    std::wstring targets[preview::kSceneCount];
    for (int scene = 1; scene <= preview::kSceneCount; ++scene) {
        const std::wstring& target = targets[scene - 1] =
            JoinFolder(folder, win32::FormatWide(L"scene%d.png", scene));
        // A folder (or anything but a file) where a picture goes would stop the renaming half-way.
        struct stat st {};
        if (::stat(win32::ToNativePath(target).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            reason = L"cannot write " + target + L": it exists and is not a file";
            return E_FAIL;
        }
    }
    CSkin skin;
    if (FAILED(skin.Open(package))) {
        reason = L"cannot open " + package + L" to draw its quality-check scenes";
        return E_FAIL;
    }
    PendingFiles pending;
    std::vector<std::string> natives;
    for (int scene = 1; scene <= preview::kSceneCount; ++scene) {
        const std::wstring& target = targets[scene - 1];
        HBITMAP picture = RenderQualityScene(skin, scene, &reason);
        if (!picture) {
            if (reason.empty()) reason = win32::FormatWide(L"scene %d could not be drawn", scene);
            return E_FAIL;
        }
        const std::string native = win32::ToNativePath(target);
        std::string temporary;
        const int descriptor = win32::CreateTemporaryBeside(native, &temporary);
        const int err = errno;
        if (descriptor < 0) {
            DeleteObject(picture);
            reason = zuno::DescribeWriteFailure(target, err);
            return E_FAIL;
        }
        ::close(descriptor);
        pending.temporaries.push_back(temporary);
        const int saved = SavePng(win32::NativeToWide(temporary), picture);
        DeleteObject(picture);
        if (saved != 1) {
            reason = L"cannot write " + target;
            return E_FAIL;
        }
        natives.push_back(native);
    }
    // All six are complete: put them in place.
    for (size_t i = 0; i < natives.size(); ++i) {
        if (std::rename(pending.temporaries[i].c_str(), natives[i].c_str()) != 0) {
            reason = zuno::DescribeWriteFailure(targets[i], errno);
            pending.temporaries.erase(pending.temporaries.begin(), pending.temporaries.begin() + i);
            return E_FAIL;
        }
    }
    pending.temporaries.clear();
    return S_OK;
}
