// Helpers for the picture tests: fixture bytes, chunk surgery on PNG bytes, and Debian's Python with PIL
// as an independent decoder. Pixel builders and the captured log are shared ones in support/.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/types.h"
#include "support/temp_dir.h"

namespace picturetest {

inline std::string Fixture(const char* name) {
    const std::string bytes = testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/imaging/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

inline const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// Offset of the n-th chunk of the given type (0-based), or npos.
inline size_t FindChunk(const std::string& png, const char* type, int n = 0) {
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const uint32_t len = (uint8_t(png[pos]) << 24) | (uint8_t(png[pos + 1]) << 16) |
                             (uint8_t(png[pos + 2]) << 8) | uint8_t(png[pos + 3]);
        if (png.compare(pos + 4, 4, type) == 0 && n-- == 0) return pos;
        pos += 12 + len;
    }
    return std::string::npos;
}

// Overwrites bytes inside a chunk's data and recomputes its checksum.
inline void PatchChunk(std::string& png, size_t chunk, size_t offset, const std::vector<uint8_t>& bytes) {
    const uint32_t len = (uint8_t(png[chunk]) << 24) | (uint8_t(png[chunk + 1]) << 16) |
                         (uint8_t(png[chunk + 2]) << 8) | uint8_t(png[chunk + 3]);
    std::memcpy(&png[chunk + 8 + offset], bytes.data(), bytes.size());
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + chunk + 4), len + 4);
    for (int i = 0; i < 4; ++i) png[chunk + 8 + len + i] = static_cast<char>(crc >> (24 - 8 * i));
}

// Runs Debian's Python (the one with PIL) and returns its standard output.
inline std::string Python(const std::string& script) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "script.py";
    testsupport::WriteFileBytes(file, script);
    std::string out;
    FILE* p = popen(("/usr/bin/python3 " + file.string() + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

}  // namespace picturetest
