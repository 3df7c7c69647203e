// The raw font table readers on arbitrary bytes. The first byte names the reader the seed was made for
// (0 GSUB, 1 cmap, 2 name); every reader runs on every input anyway, since hostile fonts put anything
// anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/font_data_readers.h"
#include "text/vertical_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* table = data + 1;
    const size_t length = size - 1;

    VerticalTable vertical;
    ParseVerticalTable(table, length, "fuzz", &vertical);
    for (uint32_t glyph = 0; glyph < 512; glyph += 7) GetVerticalGlyph(&vertical, glyph);

    const std::vector<uint8_t> bytes(table, table + length);
    const FontTableSource source = [&bytes](DWORD offset, void* buffer, DWORD count) -> DWORD {
        if (offset > bytes.size()) return GDI_ERROR;
        const size_t n = std::min<size_t>(count, bytes.size() - offset);
        // An empty table has no data pointer, which memcpy may not be given even for no bytes.
        if (n != 0) std::memcpy(buffer, bytes.data() + offset, n);
        return static_cast<DWORD>(n);
    };
    DWORD subtableSize = 0;
    const int format = ReadCharacterMapFrom(source, nullptr, 0, &subtableSize);
    if (format > 0 && subtableSize <= bytes.size()) {
        std::vector<uint8_t> subtable(subtableSize);
        if (ReadCharacterMapFrom(source, subtable.data(), subtableSize, &subtableSize) == format) {
            for (uint32_t code : {0x20u, 0x41u, 0x4E00u, 0xFFFFu, 0x20000u, 0x10FFFFu})
                LookupCharacterMap(format, subtable.data(), subtable.size(), code);
        }
    }
    for (int f : {4, 12}) {
        for (uint32_t code : {0u, 0x41u, 0x3000u, 0xFFFFu, 0x2000Bu})
            LookupCharacterMap(f, table, length, code);
    }

    ParseEnglishFamilyName(table, length);
    return 0;
}
