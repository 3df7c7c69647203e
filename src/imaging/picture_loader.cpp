// Still pictures.
#include "imaging/picture_loader.h"

#include "imaging/jpeg_decode.h"
#include "imaging/png_decode.h"
#include "imaging/stb_decode.h"
#include "package/storage/db_interfaces.h"
#include "package/storage/file_helpers.h"
#include "platform/log/log.h"

namespace {

HBITMAP LoadPng(const BYTE* bytes, DWORD size) {
    HBITMAP bitmap = nullptr;
    PNGError error;
    const HRESULT hr = DecodePngStream(bytes, size, &bitmap, &error);
    if (hr == E_FAIL) DebugLog(2, L"%s", error.Text());
    return SUCCEEDED(hr) ? bitmap : nullptr;
}

}  // namespace

HBITMAP LoadPictureFromMemory(DWORD size, const BYTE* bytes) {
    if (!bytes || size == 0) return nullptr;
    if (size > 8 && HasPngSignature(bytes, size)) return LoadPng(bytes, size);
    if (HasJpegSignature(bytes, size)) return DecodeJpegPicture(bytes, size);
    return DecodeStbPicture(bytes, size);
}

HBITMAP LoadPictureFromFile(std::wstring_view path) {
    BYTE* raw = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(path, &raw, &length)) return nullptr;
    const zuno::EntryBuffer bytes(raw);
    return LoadPictureFromMemory(length, bytes.get());
}

HBITMAP LoadPictureFromResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return nullptr;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return nullptr;
    return LoadPictureFromMemory(size, static_cast<const BYTE*>(bytes));
}
