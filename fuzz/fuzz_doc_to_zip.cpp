// Converts a package file made of the fuzzer's bytes from the old compound-document form to ZIP in place,
// as -E does. A conversion that reports success must leave a ZIP package with a readable skin.xml; one that
// fails (or finds nothing to convert) must leave the file byte for byte as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/command_modes.h"
#include "package/format/skin_header.h"
#include "platform/win32/text.h"

namespace {

[[noreturn]] void Fail(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* base = std::getenv("TMPDIR");
    static const std::string path =
        std::string(base && *base ? base : "/tmp") + "/zuno-fuzz-doc-" + std::to_string(::getpid()) + ".qsk";
    const std::string before(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(before.data(), static_cast<std::streamsize>(before.size()));
        if (!out) return 0;
    }
    std::wstring why;
    const HRESULT hr = DocToZip(win32::Utf8ToWide(path), &why);
    const std::string after = Read(path);
    if (hr == S_OK && after != before) {
        // Converted: the file is now a package whose skin.xml reads.
        SkinUtility::CSkinLocker locker(win32::Utf8ToWide(path));
        if (after.rfind("PK", 0) != 0 || !locker.GetHeader())
            Fail("a conversion left no readable ZIP package");
    } else if (after != before) {
        Fail("a failed or empty conversion changed the file");
    }
    std::remove(path.c_str());
    return 0;
}
