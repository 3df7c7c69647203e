// Vertical alternates of a face: the single substitutions of the OpenType "vert"/"vrt2" feature (and the
// JIS variant features, parsed but not offered) read from the face's GSUB table.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

struct VerticalSubtable {
    uint16_t format = 0;                // 1: delta, 2: substitute array
    int16_t delta = 0;                  // format 1
    std::vector<uint16_t> substitutes;  // format 2
    uint16_t coverageFormat = 0;        // 1: glyph array, 2: ranges
    std::vector<uint16_t> coverage;     // coverage format 1
    struct Range {
        uint16_t first = 0;
        uint16_t last = 0;
        uint16_t startIndex = 0;
    };
    std::vector<Range> ranges;  // coverage format 2
};

struct VerticalTable {
    std::vector<uint8_t> gsub;  // the table bytes the record was read from
    bool hasVert = false;
    bool hasVrt2 = false;
    std::vector<VerticalSubtable> vertical;
    std::vector<VerticalSubtable> jp78, jp90, jp04;
};

// Reads the record when the engine opens a face; never null. Warnings go to the error stream.
VerticalTable* LoadVerticalTable(FT_Face face);
// The vertical alternate of a glyph id, or 0 when there is none.
uint32_t GetVerticalGlyph(const VerticalTable* table, uint32_t glyph);
void FreeVerticalTable(VerticalTable* table);

// The parser on GSUB bytes (copied into the record); `family` names the face in warnings.
void ParseVerticalTable(const uint8_t* gsub, size_t size, const std::string& family, VerticalTable* out);
