// Helpers shared by the storage tests: fixture paths, fixture manifests, reading entries, listing folders.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "package/storage/db_interfaces.h"
#include "platform/win32/text.h"

namespace storagetest {

inline std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(ZUNO_FIXTURE_DIR) / "storage" / name;
}
inline std::wstring WFixture(const std::string& name) { return Fixture(name).wstring(); }

struct ManifestLine {
    std::string name;  // UTF-8, "/" between folders
    size_t size = 0;
    uint32_t crc = 0;
};

inline std::vector<ManifestLine> ReadManifest(const std::string& fixture) {
    std::ifstream in(Fixture(fixture + ".manifest"));
    std::vector<ManifestLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestLine m;
        std::string size, crc;
        std::getline(fields, m.name, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, crc, '\t');
        m.size = std::stoul(size);
        m.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
        lines.push_back(m);
    }
    return lines;
}

inline uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Reads an entry; the HRESULT goes to *hr and the bytes are returned.
template <typename T>
std::string Read(T* file, const std::wstring& name, HRESULT* hr = nullptr) {
    BYTE* data = nullptr;
    DWORD length = 0;
    const HRESULT r = file->ReadEntry(name, &data, &length);
    if (hr) *hr = r;
    zuno::EntryBuffer owned(data);
    return data ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
}

// Every file and folder below `root`, relative, "/" separated; folders end in "/".
inline std::set<std::string> ListTree(const std::filesystem::path& root) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string rel = std::filesystem::relative(e.path(), root).generic_string();
        if (e.is_directory()) rel += "/";
        out.insert(rel);
    }
    return out;
}

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace storagetest
