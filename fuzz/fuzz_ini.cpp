// Rewrites an existing INI file made of the fuzzer's bytes the way the export does (the five keys of
// [INFO]) and checks the result: the keys read back with their values, and rewriting it again with the same
// values changes nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/private_profile.h"
#include "platform/win32/text.h"

namespace {

std::string TempPath() {
    const char* base = std::getenv("TMPDIR");
    std::string path =
        std::string(base && *base ? base : "/tmp") + "/zuno-fuzz-ini-" + std::to_string(::getpid());
    return path + ".ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = TempPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    const std::wstring wpath = win32::Utf8ToWide(path);
    const ProfileEntry entries[] = {{L"id", L"0A1B"},
                                    {L"name", L"晨光"},
                                    {L"auther", L"设计 师"},
                                    {L"version1", L"2.0.0.1"},
                                    {L"version2", L"1.0"}};
    std::string first;
    if (!MakePrivateProfileContent(L"INFO", entries, std::size(entries), wpath.c_str(), &first)) return 0;
    // Every key is on a line of its own once written (an existing key keeps its spelling, so letter case
    // is not compared), and so is a section of that name.
    std::string lower = first;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const ProfileEntry& e : entries) {
        const std::string line = "\n" + win32::WideToUtf8(e.key) + "=" + win32::WideToUtf8(e.value) + "\r\n";
        std::string wanted = line;
        for (char& c : wanted) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (lower.find(wanted) == std::string::npos && lower.rfind(wanted.substr(1), 0) != 0) std::abort();
    }
    // A section header is "[" name "]" with blanks allowed around the name and anything after the "]"
    // ignored, as the writer (and Windows) read it.
    bool header = false;
    for (size_t start = 0; start < lower.size() && !header;) {
        const size_t end = lower.find('\n', start);
        const std::string line =
            lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t open = line.find_first_not_of(" \t");
        const size_t close = line.find(']');
        if (open != std::string::npos && line[open] == '[' && close != std::string::npos && close > open) {
            std::string name = line.substr(open + 1, close - open - 1);
            const size_t first = name.find_first_not_of(" \t");
            const size_t last = name.find_last_not_of(" \t");
            header = first != std::string::npos && name.substr(first, last - first + 1) == "info";
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!header) std::abort();
    // The same changes on the result leave it as it is.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(first.data(), 1, first.size(), f);
        std::fclose(f);
    }
    std::string second;
    if (!MakePrivateProfileContent(L"INFO", entries, std::size(entries), wpath.c_str(), &second))
        std::abort();
    if (second != first) std::abort();
    std::remove(path.c_str());
    return 0;
}
