// A skin package held in memory, for the fuzz targets (and the preview benchmark) that drive skin windows
// without a package file: entries by name, served to pictures and elements through the framework's
// resource reader, and small PNG pictures made on the spot with the program's own PNG writer.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "uifw/resource_entry.h"

namespace fuzzsupport {

// The PNG bytes of a bitmap, which the call deletes. The writer only writes files, so the picture goes
// through a temporary file named after the process (parallel fuzzing runs do not share it).
inline std::vector<BYTE> PngBytes(HBITMAP bitmap) {
    const auto path =
        std::filesystem::temp_directory_path() / ("zuno_memory_package_" + std::to_string(getpid()) + ".png");
    SavePng(path.wstring(), bitmap);
    DeleteObject(bitmap);
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return out;
}

// PNG bytes of a w x h picture of one colour whose four corners, `corner` x `corner` pixels each, are clear.
inline std::vector<BYTE> CornerPicture(int w, int h, DWORD colour, int corner) {
    HBITMAP b = Bmp32_Create(nullptr, w, h, nullptr);
    BITMAP view;
    GetObjectW(b, sizeof(view), &view);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool clear = (x < corner || x >= w - corner) && (y < corner || y >= h - corner);
            Bmp32_SetPixel(&view, x, y, colour, clear ? 0 : 255);
        }
    }
    return PngBytes(b);
}

// The package: `file` is what windows load their skin from, `entries` what reading it answers. Made
// once and kept for the life of the process (the resource reader points at it).
class MemoryPackage {
public:
    MemoryPackage() {
        IDBFile* handle = file.Get();
        uifw::SetResourceEntryReader(
            [this, handle](IDBFile* f, const std::wstring& name, std::vector<BYTE>* out) -> HRESULT {
                if (f != handle) return E_FAIL;
                auto it = entries.find(name);
                if (it == entries.end()) return E_FAIL;
                *out = it->second;
                return S_OK;
            });
    }
    MemoryPackage(const MemoryPackage&) = delete;
    MemoryPackage& operator=(const MemoryPackage&) = delete;

    // Sets entry `name` to the bytes of `text`.
    void SetText(const std::wstring& name, std::string_view text) {
        entries[name].assign(text.begin(), text.end());
    }

    std::map<std::wstring, std::vector<BYTE>> entries;
    const zuno::RefPtr<IDBFile> file = zuno::MakeRef<NoEntries>();

private:
    // A package object that reads nothing itself: the resource reader above answers for it.
    class NoEntries : public IDBFile {
    public:
        HRESULT ReadEntry(std::wstring_view, BYTE**, DWORD*) override { return E_FAIL; }
        HRESULT Extract2Dir(std::wstring_view, std::wstring_view) override { return E_FAIL; }
        bool IsOpen() override { return true; }
    };
};

}  // namespace fuzzsupport
