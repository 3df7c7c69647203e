// Opens a package made of the fuzzer's bytes into the skin document, as the editor does (unpacked into a
// working folder, both windows loaded). Whatever the bytes say: a package that opens can be saved, the saved
// package opens again with the same information, and closing leaves no working folder behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/win32/file.h"
#include "skin/skin.h"

namespace {

[[noreturn]] void Fail(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

std::filesystem::path Folder() {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path folder = std::filesystem::path(base && *base ? base : "/tmp") /
                                   ("zuno-fuzz-skin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The saved package holds what was read; a skin read without an identifier (its skin.xml could not be
// read) gets one when it is saved.
bool SameInfo(const SkinInfo& a, const SkinInfo& b) {
    return a.name == b.name && a.author == b.author && a.email == b.email && a.description == b.description &&
           a.account == b.account && (a.guid.empty() ? !b.guid.empty() : a.guid == b.guid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = Folder();
    const std::filesystem::path input = folder / "input.qsk";
    const std::filesystem::path saved = folder / "saved.qsk";
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    {
        CSkin skin;
        skin.SetTempFolder(folder.wstring());
        if (FAILED(skin.Open(input.wstring()))) {
            if (!skin.WorkingFolder().empty()) Fail("a package that did not open left a working folder");
            return 0;
        }
        SkinInfo first;
        skin.GetSkinInfo(&first);
        if (FAILED(skin.Save(saved.wstring()))) Fail("an opened package could not be saved");
        CSkin again;
        again.SetTempFolder(folder.wstring());
        if (FAILED(again.Open(saved.wstring()))) Fail("the saved package does not open");
        SkinInfo second;
        again.GetSkinInfo(&second);
        if (!SameInfo(first, second)) {
            for (const auto& [a, b] :
                 {std::pair{first.name, second.name}, std::pair{first.author, second.author},
                  std::pair{first.description, second.description}, std::pair{first.guid, second.guid}}) {
                std::fprintf(stderr, "[%ls] -> [%ls]\n", a.c_str(), b.c_str());
            }
            Fail("the saved package reads back with other information");
        }
        const std::string working = win32::ToNativePath(skin.WorkingFolder());
        skin.Close();
        if (std::filesystem::exists(working)) Fail("closing left the working folder");
    }
    std::filesystem::remove(saved);
    return 0;
}
