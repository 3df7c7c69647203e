/*
 * Exports a skin package's preview picture and identity file. ExportSkinInfo first registers the
 * PNG and INI outputs through AddExportOutputs, then opens the package under a lock and draws
 * either the combined preview or a candidate preview picked by ChooseByAspect. It sizes the
 * picture with ExportOutputSize, refuses oversized results, scales it with ScaleBitmapHighQuality,
 * and writes the PNG and then the INI into temporary outputs. It commits them only when the output
 * set is its own; with a shared set the caller commits. WarmUpExport draws the same previews from
 * the built-in skin and writes nothing, and BitmapHolder frees every bitmap on each return path.
 */
#include "skin/skin_export.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/bitmap32.h"
#include "imaging/picture32.h"
#include "imaging/png_writer.h"
#include "imaging/rect_helpers.h"
#include "package/format/skin_header.h"
#include "package/storage/db_file.h"
#include "package/storage/file_helpers.h"
#include "platform/log/log.h"
#include "platform/win32/format.h"
#include "platform/win32/private_profile.h"
#include "platform/win32/resource.h"
#include "skin/export_paths.h"
#include "skin/preview_export.h"
#include "skin/skin.h"

namespace {

// Larger outputs are refused: a gallery picture never needs them, and the memory would run out first.
constexpr LONG kMaxOutputSide = 16384;
// 64 << 20 is 67,108,864 pixels. A 16384 × 16384 output passes the per-side check but is refused
// here, because it has 268,435,456 pixels.
constexpr int64_t kMaxOutputPixels = int64_t{64} << 20;

// Gives the aspect in thousandths: 300 × 200 gives 300 * 1000 / 200 = 1500. Widening to int64
// before multiplying keeps width * 1000 from overflowing LONG, and a height of 0 counts as 1 so
// nothing is divided by zero.
int64_t AspectValue(LONG width, LONG height) {
    return static_cast<int64_t>(width) * 1000 / std::max<LONG>(height, 1);
}

// Frees a bitmap handle when the scope ends.
struct BitmapHolder {
    HBITMAP bitmap = nullptr;
    ~BitmapHolder() {
        if (bitmap) DeleteObject(bitmap);
    }
    // Frees any handle already held before taking the new one, so a holder can be reset more than
    // once without leaking.
    void Reset(HBITMAP b) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = b;
    }
};

// The candidate preview the box asks for.
HBITMAP ChoosePreview(SIZE box, zuno::RefPtr<zuno::IDBFile> file) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    // A box under 2 on either side gets the 5-candidate preview with no aspect choice.
    if (box.cx < 2 || box.cy < 2) return MakeCandidatePreview(module, file, 5);
    return MakeChosenCandidatePreview(module, file, &ChooseByAspect, box);
}

}  // namespace

// Example: a 300 × 200 box wants 1500. Pictures of 400 × 100 (4000), 300 × 220 (1363) and 300 ×
// 250 (1200) differ from it by 2500, 137 and 300, so index 1, the 5-candidate picture, is
// returned.
int ChooseByAspect(SIZE box, const SIZE pictures[3]) {
    const int64_t wanted = AspectValue(box.cx, box.cy);
    // Visited in the order of precedence on equal differences: 3, then 9, then 5.
    const int order[3] = {0, 2, 1};
    int best = -1;
    int64_t bestDiff = 0;
    for (int i : order) {
        if (pictures[i].cx <= 0 || pictures[i].cy <= 0) continue;
        const int64_t diff = std::llabs(AspectValue(pictures[i].cx, pictures[i].cy) - wanted);
        // The comparison is strict, so on a tie the picture visited first keeps its place; this
        // gives the 3, 9, 5 precedence.
        if (best < 0 || diff < bestDiff) {
            best = i;
            bestDiff = diff;
        }
    }
    return best;
}

SIZE ExportOutputSize(SIZE box, SIZE picture) {
    // A preview that is missing or could not be made still gives a 2 × 2 output, so the export can
    // write an empty picture instead of failing.
    if (picture.cx <= 0 || picture.cy <= 0) return SIZE{2, 2};
    if (box.cx >= 2 && box.cy >= 2) {
        RECT fitted{0, 0, picture.cx, picture.cy};
        // The picture is fitted into the box less one pixel on each side, and adding 2 afterwards
        // puts that margin back. A rectangle that fills the 298 × 198 interior of a 300 × 200 box
        // therefore yields 300 × 200.
        const RECT bounds{1, 1, box.cx - 1, box.cy - 1};
        FitRect(&fitted, &bounds, true);
        return SIZE{fitted.right - fitted.left + 2, fitted.bottom - fitted.top + 2};
    }
    // With no box the picture keeps its own size plus one pixel of margin on each side: 250 × 180
    // becomes 252 × 182.
    return SIZE{picture.cx + 2, picture.cy + 2};
}

HBITMAP ScaleBitmapHighQuality(HBITMAP bitmap, int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    const std::unique_ptr<Picture32> source = Bmp32_ToGdiplus(bitmap);
    if (!source) return nullptr;
    const std::unique_ptr<Picture32> scaled = ResizePicture(*source, width, height);
    // A failure at any stage yields null, and the intermediate pictures are freed by their
    // unique_ptrs either way.
    return scaled ? Bmp32_FromGdiplus(*scaled) : nullptr;
}

bool AddExportOutputs(zuno::OutputFileSet& outputs, std::wstring_view skinFile, std::wstring_view target,
                      int* png, int* ini, std::wstring* why) {
    const ExportPaths paths = MakeExportPaths(skinFile, target);
    // A target ending in a separator names a folder: the PNG would have no name and the INI would be
    // called ".ini".
    const SplitPathParts name = SplitPath(paths.png);
    // For example, a target "out\" leaves both the base name and the extension empty.
    if (name.baseName.empty() && name.extension.empty()) {
        *why = L"cannot write " + paths.png + L": it names a folder, not a file";
        return false;
    }
    *png = outputs.Add(paths.png, skinFile, why);
    // The INI is added only after the PNG has been accepted.
    if (*png < 0) return false;
    *ini = outputs.Add(paths.ini, skinFile, why);
    return *ini >= 0;
}

bool WarmUpExport() {
    const BYTE* bytes = nullptr;
    size_t size = 0;
    if (!DefaultSkinBytes(&bytes, &size)) return false;
    HMODULE module = GetModuleHandleW(nullptr);
    const zuno::RefPtr<zuno::IDBFile> file = zuno::MakeRef<zuno::CDBMemoryFile>(bytes, size);
    if (!file->IsOpen()) return false;
    BitmapHolder candidate, combined;
    candidate.Reset(ChoosePreview(SIZE{300, 200}, file));
    combined.Reset(MakeCombinedPreview(module, file));
    // Only the candidate preview decides the result; the combined preview is drawn just so its
    // resources get loaded, and its holder frees it.
    return candidate.bitmap != nullptr;
}

int ExportSkinInfo(int type, std::wstring_view skinFile, std::wstring_view target, int width, int height,
                   ExportReport* report, zuno::OutputFileSet* shared) {
    ExportReport local;
    // Everything below writes to the caller's report or to a local one, so out.error can always be
    // set. Resetting it keeps a reused report from carrying messages over from an earlier run.
    ExportReport& out = report ? *report : local;
    out = ExportReport{};
    if (skinFile.empty()) {
        out.error = L"no package given";
        return 0;
    }
    const std::wstring skinPath(skinFile), targetPath(target);
    TraceScope trace(L"func", L"FUNCTION: %s( pszSkinFile=%s , pszTarget=%s , nWidth=%d , nHeight=%d )",
                     L"CZUNOSkinEditorApp::ExportSkinInfo", skinPath.c_str(), targetPath.c_str(), width,
                     height);

    // Type 1 passes an empty box, so ExportOutputSize keeps the combined preview at its own size
    // plus the margin.
    const SIZE box = type == 1 ? SIZE{0, 0} : SIZE{width, height};
    const ExportPaths paths = MakeExportPaths(skinFile, target);
    // Both outputs are checked before anything is read or written, and written to temporary files that
    // take their places together at the end: a refused or failed run leaves every file as it was.
    zuno::OutputFileSet own;
    zuno::OutputFileSet& outputs = shared ? *shared : own;
    int pngIndex = -1, iniIndex = -1;
    // The outputs are registered before the package is locked or read, so a refused target fails
    // without touching the package.
    if (!AddExportOutputs(outputs, skinFile, target, &pngIndex, &iniIndex, &out.error)) return 0;

    // The lock lives until the function returns, which covers the use of header and file up to the
    // INI write.
    SkinUtility::CSkinLocker locker(skinPath);
    SkinUtility::CSkinHeaderReader* header = locker.GetHeader();
    zuno::RefPtr<zuno::IDBFile> file = locker.GetFile();
    if (!header || !file) {
        out.error = skinPath + L" has no readable skin.xml";
        return 0;
    }

    BitmapHolder picture;
    picture.Reset(type == 1 ? MakeCombinedPreview(GetModuleHandleW(nullptr), file)
                            : ChoosePreview(box, file));
    const SIZE pictureSize = Bmp32_GetSize(picture.bitmap);
    const SIZE size = ExportOutputSize(box, pictureSize);
    // Each side and the 64-bit pixel product are checked separately, so a square within the side
    // limit can still be refused.
    if (size.cx > kMaxOutputSide || size.cy > kMaxOutputSide ||
        static_cast<int64_t>(size.cx) * size.cy > kMaxOutputPixels) {
        out.error =
            win32::FormatWide(L"the preview of %d x %d pixels is too large to write", size.cx, size.cy);
        return 0;
    }
    BitmapHolder output;
    if (picture.bitmap) {
        output.Reset(ScaleBitmapHighQuality(picture.bitmap, size.cx, size.cy));
    } else {
        out.warning = L"the preview of " + skinPath + L" could not be drawn; the picture is empty";
    }
    // A preview that could not be drawn or scaled still gives a (transparent) picture of the size.
    if (!output.bitmap) output.Reset(Bmp32_Create(nullptr, size.cx, size.cy, nullptr));
    // This is reached only when even the empty bitmap could not be created.
    if (!output.bitmap) {
        out.error = L"could not write " + paths.png + L": no memory for the picture";
        return 0;
    }

    // The INI lies in the PNG's folder.
    if (!zuno::CreateDirs(paths.png)) {
        out.error = L"could not write " + paths.png + L": its folder cannot be made";
        return 0;
    }
    // The PNG goes into the temporary file behind pngIndex; on failure Write fills out.error and
    // nothing is committed.
    if (!outputs.Write(
            pngIndex, [&](int descriptor) { return WritePng(descriptor, output.bitmap); }, &out.error)) {
        return 0;
    }

    const wchar_t* section = L"INFO";
    // Splits the 32-bit format version into its high and low 16 bits: 0x00020003 gives "2.3".
    const std::wstring formatVersion =
        win32::FormatWide(L"%u.%u", header->formatVersion >> 16, header->formatVersion & 0xFFFFu);
    // The five keys in this order, in one write of the file; other sections of an existing file stay.
    const ProfileEntry entries[] = {
        {L"id", header->guid.c_str()},        {L"name", header->name.c_str()},
        {L"auther", header->author.c_str()},  {L"version1", header->version.c_str()},
        {L"version2", formatVersion.c_str()},
    };
    std::string content;
    // The content is built from the INI file already at the path with the INFO section set, which
    // is how its other sections survive. A file that cannot be parsed stops the run before the INI
    // is written.
    if (!MakePrivateProfileContent(section, entries, std::size(entries), paths.ini.c_str(), &content)) {
        out.error = L"could not write " + paths.ini + L": the existing file cannot be read as an INI file";
        return 0;
    }
    if (!outputs.Write(
            iniIndex,
            [&](int descriptor) { return zuno::WriteAll(descriptor, content.data(), content.size()); },
            &out.error)) {
        return 0;
    }
    // With a shared set the temporary files stay in place uncommitted, and the set's owner commits
    // all of them at once.
    if (shared) return 1;
    return outputs.Commit(&out.error) ? 1 : 0;
}
