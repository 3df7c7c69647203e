// Fuzz target: a ZIP package from memory. Opens it, reads every entry by name, extracts it into a fresh
// folder and checks that nothing appeared beside that folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "package/storage/zip_archive.h"
#include "package/storage/zip_parser.h"
#include "platform/win32/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuno::ZipReader reader;
    if (!reader.Open(data, size)) return 0;
    // Overlapping entries can repeat one deflated block many times; keep each run small.
    uint64_t total = 0;
    for (size_t i = 0; i < reader.Count(); ++i) {
        uint64_t s = 0;
        if (reader.Size(i, &s)) total += s;
    }
    if (total > (64u << 20)) return 0;

    const auto parser = zuno::MakeRef<zuno::CDBZipParser>(data, size);
    for (size_t i = 0; i < reader.Count(); ++i) {
        BYTE* bytes = nullptr;
        DWORD length = 0;
        parser->ReadEntry(win32::Utf8ToWide(reader.Name(i)), &bytes, &length);
        delete[] bytes;
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "zuno-fuzz-zip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 0;
    const std::filesystem::path outer(pattern);
    const std::filesystem::path target = outer / "a" / "b";
    std::filesystem::create_directories(target);
    parser->Extract2Dir(L"", target.wstring());
    std::error_code ec;
    size_t beside = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(outer, ec)) {
        const auto rel = std::filesystem::relative(e.path(), outer).generic_string();
        if (rel != "a" && rel != "a/b" && rel.rfind("a/b/", 0) != 0) ++beside;
    }
    std::filesystem::remove_all(outer, ec);
    if (beside != 0) {
        std::fprintf(stderr, "extraction wrote %zu items outside its folder\n", beside);
        std::abort();
    }
    return 0;
}
