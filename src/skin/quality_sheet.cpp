/*
 * Renders each quality-check scene of an open skin into a 32-bit bitmap sized to the scene's
 * measured extent plus kSheetMargin, and writes the scenes as PNG files through an output file
 * set. WriteQualitySheet first registers every scene file with AddQualitySheetOutputs, then opens
 * the skin, creates the folder, and renders and writes the scenes in order. It commits the set
 * itself only when no shared set was passed in. When the skin will not open, DescribeOpenFailure
 * probes the temporary folder to tell a folder problem from a package problem.
 */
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
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"
#include "preview/scene_painter.h"
#include "skin/export_paths.h"
#include "skin/skin.h"
#include "skin/working_folder.h"

namespace {

// Larger scene pictures are refused (a hostile skin's windows can be stacked nine high).
constexpr int64_t kMaxSheetSide = 32767;
// 64 << 20 is 67,108,864 pixels, which is 256 MiB at four bytes per pixel.
constexpr int64_t kMaxSheetPixels = int64_t{64} << 20;

}  // namespace

HBITMAP RenderQualityScene(CSkin& skin, int scene, std::wstring* why) {
    preview::CScenePainter painter(skin.GetStatusWin(), skin.GetCandidateWin());
    painter.SetScene(scene);
    RECT extent{0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    // This pass draws into the bare memory DC only to fill extent; the bitmap is made afterwards
    // from that size.
    painter.PaintScene(dc, true, &extent);
    // Computed in 64 bits so a huge extent cannot overflow before the check. For example, left 40
    // and right 240 give 200 + 40 = 240.
    const int64_t width = int64_t{extent.right} - extent.left + 2 * kSheetMargin;
    const int64_t height = int64_t{extent.bottom} - extent.top + 2 * kSheetMargin;
    // A 9000 x 9000 picture passes the side limit but fails the pixel limit, because 81,000,000 is
    // more than 67,108,864.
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
    // The bitmap is selected so PaintView draws into it. The old object is put back before
    // DeleteDC, so the returned bitmap is no longer held by any DC.
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Drawn as the editor's quality-check view draws it, on the view's white background, scrolled so that
    // the content starts kSheetMargin pixels from the picture's top-left corner.
    painter.PaintView(dc, RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)},
                      POINT{kSheetMargin - extent.left, kSheetMargin - extent.top});
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

bool AddQualitySheetOutputs(zuno::OutputFileSet& outputs, const std::wstring& package,
                            const std::wstring& folder, int* first, std::wstring* why) {
    if (folder.empty()) {
        *why = L"no folder given for the scene pictures";
        return false;
    }
    struct stat st {};
    const std::string native = win32::ToNativePath(folder);
    // A path that exists but is not a folder fails, as does any stat error other than ENOENT. A
    // missing folder passes because WriteQualitySheet creates it later.
    if (::stat(native.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : errno != ENOENT) {
        *why = L"cannot create the folder " + folder + L" for the scene pictures";
        return false;
    }
    for (int scene = 1; scene <= preview::kSceneCount; ++scene) {
        const int index =
            outputs.Add(JoinFolder(folder, win32::FormatWide(L"scene%d.png", scene)), package, why);
        // A negative index means Add refused the file and has set why.
        if (index < 0) return false;
        // Only scene1's index is kept; scene n is later addressed as first + n - 1.
        if (scene == 1) *first = index;
    }
    return true;
}

namespace {

// Why a skin that would not open could not be opened: an unusable temporary folder (where every open skin
// gets its working folder) is named as such instead of blaming the package.
std::wstring DescribeOpenFailure(const std::wstring& package) {
    const std::wstring temp = GetTempPathW();
    // If a working folder can be made and removed here, the temporary folder is usable, so the
    // package is blamed.
    const std::wstring probe = zuno::CreateWorkingFolder(temp);
    if (!probe.empty()) {
        zuno::DeleteFolderTree(probe);
        return L"cannot open " + package + L" to draw its quality-check scenes";
    }
    std::string native = win32::ToNativePath(temp);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    struct stat st {};
    // EACCES is the fallback when stat and access both succeed but no folder could still be made.
    int err = EACCES;
    if (::stat(native.c_str(), &st) != 0) {
        err = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        err = ENOTDIR;
    } else if (::access(native.c_str(), W_OK | X_OK) != 0) {
        err = errno;
    }
    return L"cannot draw the quality-check scenes: no working folder can be made in the temporary folder " +
           win32::Utf8ToWide(native) + L" (" + win32::Utf8ToWide(std::strerror(err)) +
           L"; set TMPDIR to a folder you may write)";
}

}  // namespace

HRESULT WriteQualitySheet(const std::wstring& package, const std::wstring& folder, std::wstring* why,
                          zuno::OutputFileSet* shared) {
    std::wstring local;
    // reason aliases the caller's string or a local one, so later steps write it without null
    // checks.
    std::wstring& reason = why ? *why : local;
    zuno::OutputFileSet own;
    zuno::OutputFileSet& outputs = shared ? *shared : own;
    int first = -1;
    // Files are registered before the skin opens, so a refused path fails before anything is
    // drawn.
    if (!AddQualitySheetOutputs(outputs, package, folder, &first, &reason)) return E_FAIL;
    CSkin skin;
    if (FAILED(skin.Open(package))) {
        reason = DescribeOpenFailure(package);
        return E_FAIL;
    }
    if (!zuno::CreateDirs(JoinFolder(folder, L"scene1.png"))) {
        reason = L"cannot create the folder " + folder + L" for the scene pictures";
        return E_FAIL;
    }
    for (int scene = 1; scene <= preview::kSceneCount; ++scene) {
        HBITMAP picture = RenderQualityScene(skin, scene, &reason);
        if (!picture) {
            // RenderQualityScene returns null without a reason when CreateCompatibleDC fails, so a
            // generic reason is filled in.
            if (reason.empty()) reason = win32::FormatWide(L"scene %d could not be drawn", scene);
            return E_FAIL;
        }
        // For example, with first 3, scene 4 writes index 6.
        const bool written = outputs.Write(
            first + scene - 1, [&](int descriptor) { return WritePng(descriptor, picture); }, &reason);
        // The bitmap is freed whether or not the write succeeded.
        DeleteObject(picture);
        if (!written) return E_FAIL;
    }
    // All six are complete: put them in place (or leave that to the owner of a shared set).
    if (shared) return S_OK;
    return outputs.Commit(&reason) ? S_OK : E_FAIL;
}
