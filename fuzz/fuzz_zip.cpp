// Fuzz target: a ZIP package from memory. The reader reads the directory the layout check read, and where
// libzip reads it too, the same bytes for every entry both can read; every entry is read by name, the package
// is extracted from memory and as a whole package file, and nothing may appear beside the target folders. The
// inflating is bounded by a budget of declared bytes per input, so inputs that unpack to much are still
// opened and compared.
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package/storage/package_extract.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_layout.h"
#include "package/storage/zip_parser.h"
#include "platform/win32/text.h"

namespace {

constexpr uint64_t kInflateBudget = uint64_t{64} << 20;

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

// The program reads the directory the layout check read, with its own inflater. Where libzip reads that
// same directory, every entry both can read holds the same bytes.
void CrossCheck(const uint8_t* data, size_t size) {
    zuno::ZipLayout layout;
    if (!zuno::CheckZipLayout(data, size, &layout)) return;
    zuno::ZipReader reader;
    if (!reader.Open(data, size)) Fail("the layout check accepted what the reader refused");
    if (reader.Count() != layout.list.size()) Fail("the reader lists other entries than the layout check");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        if (source) zip_source_free(source);
        return;
    }
    std::string why;
    if (zuno::SameEntries(archive, data, layout, &why)) {
        uint64_t budget = kInflateBudget;
        std::vector<uint8_t> ours, theirs;
        for (size_t i = 0; i < layout.list.size(); ++i) {
            const uint64_t declared = layout.list[i].size;
            if (declared > budget) continue;
            budget -= declared;
            uint64_t length = 0;
            if (FAILED(reader.Read(i, &ours, &length))) continue;
            zip_file_t* file = zip_fopen_index(archive, i, 0);
            if (file == nullptr) continue;
            theirs.assign(static_cast<size_t>(declared) + 1, 0);
            const zip_int64_t n = zip_fread(file, theirs.data(), theirs.size());
            zip_fclose(file);
            if (n != static_cast<zip_int64_t>(declared)) continue;
            if (length != declared ||
                (declared > 0 && std::memcmp(ours.data(), theirs.data(), static_cast<size_t>(declared)) != 0))
                Fail("the reader and libzip read different bytes for entry " + std::to_string(i + 1));
        }
    }
    zip_discard(archive);
}

size_t CountBeside(const std::filesystem::path& outer, const std::filesystem::path& inside) {
    std::error_code ec;
    size_t beside = 0;
    const std::string prefix = std::filesystem::relative(inside, outer).generic_string();
    for (const auto& e : std::filesystem::recursive_directory_iterator(outer, ec)) {
        const auto rel = std::filesystem::relative(e.path(), outer).generic_string();
        if (prefix.rfind(rel, 0) != 0 && rel.rfind(prefix + "/", 0) != 0) ++beside;
    }
    return beside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CrossCheck(data, size);
    zuno::ZipReader reader;
    if (!reader.Open(data, size)) return 0;

    const auto parser = zuno::MakeRef<zuno::CDBZipParser>(data, size);
    uint64_t budget = kInflateBudget;
    uint64_t total = 0;
    for (size_t i = 0; i < reader.Count(); ++i) {
        uint64_t declared = 0;
        if (!reader.Size(i, &declared)) continue;
        total += declared;
        if (declared > budget) continue;  // this entry alone; the others are still read
        budget -= declared;
        BYTE* bytes = nullptr;
        DWORD length = 0;
        parser->ReadEntry(win32::Utf8ToWide(reader.Name(i)), &bytes, &length);
        delete[] bytes;
    }
    // Extraction inflates every entry, twice: only within the budget.
    if (total > kInflateBudget) return 0;

    std::string pattern = (std::filesystem::temp_directory_path() / "zuno-fuzz-zip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 0;
    const std::filesystem::path outer(pattern);
    const std::filesystem::path target = outer / "a" / "b";
    std::filesystem::create_directories(target);
    parser->Extract2Dir(L"", target.wstring());
    const size_t beside = CountBeside(outer, target);

    // The whole package from a file, as opening a skin for editing extracts it.
    const std::filesystem::path file = outer / "p.qsk";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::filesystem::path whole = outer / "w" / "x";
    std::filesystem::create_directories(whole);
    zuno::ExtractWholePackage(file.wstring(), whole.wstring());
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::filesystem::remove_all(target.parent_path(), ec);
    const size_t besideWhole = CountBeside(outer, whole);
    std::filesystem::remove_all(outer, ec);
    if (beside != 0) Fail("extraction wrote " + std::to_string(beside) + " items outside its folder");
    if (besideWhole != 0)
        Fail("whole-package extraction wrote " + std::to_string(besideWhole) + " items outside its folder");
    return 0;
}
