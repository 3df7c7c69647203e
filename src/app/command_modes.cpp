#include "app/command_modes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/export_mode.h"
#include "package/storage/db_file.h"
#include "package/storage/file_helpers.h"
#include "package/storage/package_format.h"
#include "package/storage/zip_archive.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/format.h"
#include "platform/win32/guid.h"
#include "platform/win32/text.h"
#include "skin/quality_sheet.h"
#include "skin/skin_export.h"

namespace {

bool IsExistingFile(const std::wstring& path, std::wstring* why) {
    struct stat st {};
    if (path.empty()) {
        *why = L"no package given (use -E PACKAGE)";
        return false;
    }
    if (::stat(win32::ToNativePath(path).c_str(), &st) != 0) {
        *why = L"cannot find the package " + path;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = path + L" is a folder, not a package file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = path + L" is not a regular file (a FIFO, device or socket cannot be a package)";
        return false;
    }
    return true;
}

}  // namespace

int RunCommandLineModes(const CommandLineOptions& options, std::wstring* failure) {
    std::wstring why;
    auto fail = [&](const std::wstring& text) {
        if (failure) *failure = text;
        return 0;
    };
    // A mistyped option (--RESTID) would otherwise be ignored without a word; the run goes on.
    for (const auto& option : options.Options()) {
        const std::wstring& key = option.first;
        static const wchar_t* const kKnown[] = {L"E", L"D", L"S", L"T", L"Q", L"RESETID"};
        if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const wchar_t* k) { return key == k; }) ==
            std::end(kKnown)) {
            std::fprintf(stderr, "zuno-skin-editor: warning: unknown option \"%s\" ignored\n",
                         win32::WideToNativeBytes(key).c_str());
        }
    }
    const std::wstring path = options.GetOption(L"E");
    if (!IsExistingFile(path, &why)) return fail(why);
    // Every output is checked before the package is touched: a run that would write over the package
    // itself, a folder, a device, a FIFO or a file the user may not write is refused before anything is
    // converted or written.
    {
        zuno::OutputFileSet probe;
        int png = -1, ini = -1, first = -1;
        if (!AddExportOutputs(probe, path, options.GetOption(L"D"), &png, &ini, &why)) return fail(why);
        if (options.HasOption(L"Q") &&
            !AddQualitySheetOutputs(probe, path, options.GetOption(L"Q"), &first, &why)) {
            return fail(why);
        }
    }

    BYTE head[16] = {};
    const bool wasZip = zuno::LoadFileHead(sizeof(head), path, head) == sizeof(head) &&
                        zuno::DetectPackageFormat(head, sizeof(head)) == zuno::PackageFormat::Zip;
    HRESULT hr = DocToZip(path, &why);
    if (FAILED(hr)) {
        Log(LOG_LEVEL_ERROR, L"Can DocToZip");
        if (why.empty())
            why = win32::FormatWide(L"%s is not a readable skin package (error %08X)", path.c_str(), hr);
        return fail(why);
    }
    // A ZIP package passes the conversion untouched; make sure it is one that opens before going on.
    {
        win32::MappedFile view;
        zuno::ZipReader reader;
        if (!view.Map(path) || view.Data() == nullptr ||
            !reader.Open(view.Data(), static_cast<size_t>(view.Size()))) {
            const std::wstring refusal = win32::Utf8ToWide(reader.Refusal());
            return fail((wasZip ? L"" : L"converted to ZIP, but ") + path +
                        L" is not a readable skin package (" +
                        (refusal.empty() ? std::wstring(L"damaged ZIP archive") : refusal) + L")");
        }
    }

    if (options.HasOption(L"RESETID")) {
        std::wstring id = options.GetOption(L"RESETID");
        if (id.size() < 8) id = CreateGuidString();
        why.clear();
        hr = UpdateID(path, id, &why);
        if (FAILED(hr)) {
            Log(LOG_LEVEL_ERROR, L"Can UpdateID");
            if (why.empty()) why = win32::FormatWide(L"%s: error %08X", path.c_str(), hr);
            // The conversion has already replaced the file: say so, so the user knows it changed.
            return fail((wasZip ? L"could not renew the identifier: "
                                : L"converted to ZIP; could not renew the identifier: ") +
                        why);
        }
    }
    // The export's files and the scene pictures stay temporary until every one is written; then they take
    // their places together, so a failed run leaves no new file and no changed one.
    zuno::OutputFileSet outputs;
    why.clear();
    if (!RunExportMode(options, path, &why, &outputs)) return fail(why);
    if (options.HasOption(L"Q")) {
        why.clear();
        if (FAILED(WriteQualitySheet(path, options.GetOption(L"Q"), &why, &outputs))) return fail(why);
    }
    why.clear();
    if (!outputs.Commit(&why)) return fail(why);
    return 1;
}
