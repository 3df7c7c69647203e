// GSUB reading for vertical alternates. The table is first offered to FreeType's OpenType validator; a
// table it rejects (Noto Sans CJK's single-substitution deltas that wrap at 65536 are valid OpenType but
// fail it) is read raw. Either way every read goes through the bounds-checked reader, and subtable or
// coverage formats other than 1 and 2 are skipped.
#include "text/vertical_table.h"

#include FT_OPENTYPE_VALIDATE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/font_table_reader.h"

namespace {

// Lookup lists reachable from the features are bounded by the table itself, but a hostile table may
// repeat one lookup many times: cap the subtables kept per list.
constexpr size_t kMaxSubtablesPerList = 4096;

// The reading work one table may cause, in records looked at (lookup indices, subtable offsets, coverage
// and substitute entries). A table's records take two bytes at least, so a font whose structures do not
// overlap never comes near it; a hostile one that points many lists at the same bytes is cut off at a cost
// linear in its size.
struct WorkBudget {
    size_t left;
    bool Take(size_t n) {
        if (n > left) {
            left = 0;
            return false;
        }
        left -= n;
        return true;
    }
};

struct LangSys {
    bool found = false;
    size_t offset = 0;
};

// The default language system of a script, or its "JAN " system when present.
LangSys FindLangSys(const FontTableReader& r, size_t scriptList, const char* tag) {
    LangSys result;
    uint16_t count = 0;
    if (!r.U16(scriptList, &count)) return result;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t rec = scriptList + 2 + 6u * i;
        uint16_t offset = 0;
        if (!r.Tag(rec, tag) || !r.U16(rec + 4, &offset)) continue;
        const size_t script = scriptList + offset;
        uint16_t defaultOffset = 0, langCount = 0;
        if (!r.U16(script, &defaultOffset) || !r.U16(script + 2, &langCount)) return result;
        if (defaultOffset != 0) {
            result.found = true;
            result.offset = script + defaultOffset;
        }
        for (uint16_t k = 0; k < langCount; ++k) {
            const size_t lrec = script + 4 + 6u * k;
            uint16_t langOffset = 0;
            if (r.Tag(lrec, "JAN ") && r.U16(lrec + 4, &langOffset)) {
                result.found = true;
                result.offset = script + langOffset;
                break;
            }
        }
        return result;  // the first script of this kind is the one used
    }
    return result;
}

// The features a language system lists, as a set of feature indices (read once, not once per feature).
std::vector<bool> LangSysFeatures(const FontTableReader& r, const LangSys& ls) {
    std::vector<bool> features(65536, false);
    if (!ls.found) return features;
    uint16_t count = 0;
    if (!r.U16(ls.offset + 4, &count)) return features;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t index = 0;
        if (r.U16(ls.offset + 6 + 2u * i, &index)) features[index] = true;
    }
    return features;
}

bool ReadCoverage(const FontTableReader& r, size_t at, VerticalSubtable* s, WorkBudget& budget) {
    uint16_t format = 0, count = 0;
    if (!r.U16(at, &format) || !r.U16(at + 2, &count) || !budget.Take(count)) return false;
    s->coverageFormat = format;
    if (format == 1) {
        if (!r.Has(at + 4, 2u * count)) return false;
        s->coverage.resize(count);
        for (uint16_t i = 0; i < count; ++i) r.U16(at + 4 + 2u * i, &s->coverage[i]);
        return true;
    }
    if (format == 2) {
        if (!r.Has(at + 4, 6u * count)) return false;
        s->ranges.resize(count);
        for (uint16_t i = 0; i < count; ++i) {
            VerticalSubtable::Range& range = s->ranges[i];
            r.U16(at + 4 + 6u * i, &range.first);
            r.U16(at + 6 + 6u * i, &range.last);
            r.U16(at + 8 + 6u * i, &range.startIndex);
        }
        return true;
    }
    return false;
}

// A single-substitution subtable; false for anything else.
bool ReadSingleSubst(const FontTableReader& r, size_t at, VerticalSubtable* s, WorkBudget& budget) {
    uint16_t format = 0, coverage = 0;
    if (!r.U16(at, &format) || !r.U16(at + 2, &coverage)) return false;
    s->format = format;
    if (format == 1) {
        uint16_t delta = 0;
        if (!r.U16(at + 4, &delta)) return false;
        s->delta = static_cast<int16_t>(delta);
    } else if (format == 2) {
        uint16_t count = 0;
        if (!r.U16(at + 4, &count) || !r.Has(at + 6, 2u * count) || !budget.Take(count)) return false;
        s->substitutes.resize(count);
        for (uint16_t i = 0; i < count; ++i) r.U16(at + 6 + 2u * i, &s->substitutes[i]);
    } else {
        return false;
    }
    return ReadCoverage(r, at + coverage, s, budget);
}

void ScanLookup(const FontTableReader& r, size_t lookupList, uint16_t index,
                std::vector<VerticalSubtable>* out, WorkBudget& budget) {
    uint16_t lookupCount = 0, offset = 0;
    if (!r.U16(lookupList, &lookupCount) || index >= lookupCount ||
        !r.U16(lookupList + 2 + 2u * index, &offset))
        return;
    const size_t lookup = lookupList + offset;
    uint16_t type = 0, count = 0;
    if (!r.U16(lookup, &type) || !r.U16(lookup + 4, &count)) return;
    int scanned = 0;
    for (uint16_t i = 0; i < count && out->size() < kMaxSubtablesPerList && budget.Take(1); ++i) {
        uint16_t sub = 0;
        if (!r.U16(lookup + 6 + 2u * i, &sub)) break;
        size_t at = lookup + sub;
        uint16_t subType = type;
        if (type == 7) {  // extension: a 32-bit offset to the real subtable
            uint16_t extFormat = 0;
            uint32_t extOffset = 0;
            if (!r.U16(at, &extFormat) || !r.U16(at + 2, &subType) || !r.U32(at + 4, &extOffset) ||
                extFormat != 1)
                continue;
            at += extOffset;
        }
        if (subType != 1) continue;
        VerticalSubtable s;
        if (!ReadSingleSubst(r, at, &s, budget)) continue;
        out->push_back(std::move(s));
        ++scanned;
    }
    if (type == 1 && scanned != count) {
        std::fprintf(stderr, "warning (scan_Lookup): SubTableCount (=%d) is not expected (=%d).\n", count,
                     scanned);
    }
}

int FindInCoverage(const VerticalSubtable& s, uint32_t glyph) {
    if (s.coverageFormat == 1) {
        for (size_t i = 0; i < s.coverage.size(); ++i) {
            if (s.coverage[i] == glyph) return static_cast<int>(i);
        }
    } else if (s.coverageFormat == 2) {
        for (const VerticalSubtable::Range& range : s.ranges) {
            if (glyph >= range.first && glyph <= range.last)
                return range.startIndex + static_cast<int>(glyph - range.first);
        }
    }
    return -1;
}

}  // namespace

void ParseVerticalTable(const uint8_t* gsub, size_t size, const std::string& family, VerticalTable* out) {
    out->gsub.assign(gsub, gsub + size);
    const FontTableReader r(out->gsub.data(), out->gsub.size());
    uint32_t version = 0;
    uint16_t scriptOffset = 0, featureOffset = 0, lookupOffset = 0;
    if (!r.U32(0, &version) || !r.U16(4, &scriptOffset) || !r.U16(6, &featureOffset) ||
        !r.U16(8, &lookupOffset)) {
        std::fprintf(stderr, "warning: %s has no vrt2/vert feature.\n", family.c_str());
        return;
    }
    if (version != 0x00010000u) {
        std::fprintf(stderr, "warning: GSUB Version (=%.1f) is not 1.0\n", version / 65536.0);
    }
    const LangSys kana = FindLangSys(r, scriptOffset, "kana");
    const LangSys hani = FindLangSys(r, scriptOffset, "hani");
    const LangSys& chosen = kana.found ? kana : hani;
    const std::vector<bool> chosenFeatures = LangSysFeatures(r, chosen);
    const std::vector<bool> haniFeatures = LangSysFeatures(r, hani);
    WorkBudget budget{size + 65536};

    std::vector<uint16_t> vert, vrt2, jp78, jp90, jp04;
    uint16_t featureCount = 0;
    r.U16(featureOffset, &featureCount);
    for (uint16_t i = 0; i < featureCount; ++i) {
        const size_t rec = featureOffset + 2 + 6u * i;
        uint16_t offset = 0;
        if (!r.U16(rec + 4, &offset)) break;
        std::vector<uint16_t>* target = nullptr;
        if (chosenFeatures[i]) {
            if (r.Tag(rec, "vert")) target = &vert;
            if (r.Tag(rec, "vrt2")) target = &vrt2;
        }
        if (!target && haniFeatures[i]) {
            if (r.Tag(rec, "jp78")) target = &jp78;
            if (r.Tag(rec, "jp90")) target = &jp90;
            if (r.Tag(rec, "jp04")) target = &jp04;
        }
        if (!target) continue;
        const size_t feature = size_t{featureOffset} + offset;
        uint16_t lookups = 0;
        if (!r.U16(feature + 2, &lookups)) continue;
        for (uint16_t k = 0; k < lookups && budget.Take(1); ++k) {
            uint16_t index = 0;
            if (r.U16(feature + 4 + 2u * k, &index)) target->push_back(index);
        }
        if (target == &vert) out->hasVert = true;
        if (target == &vrt2) out->hasVrt2 = true;
    }
    // A lookup listed again (by several features, or many times by one) adds nothing: each is read once.
    auto scan = [&](std::vector<uint16_t>& indices, std::vector<VerticalSubtable>* into) {
        std::vector<bool> seen(65536, false);
        for (uint16_t index : indices) {
            if (seen[index]) continue;
            seen[index] = true;
            ScanLookup(r, lookupOffset, index, into, budget);
        }
    };
    scan(out->hasVrt2 ? vrt2 : vert, &out->vertical);
    scan(jp78, &out->jp78);
    scan(jp90, &out->jp90);
    scan(jp04, &out->jp04);
    if (!out->hasVert && !out->hasVrt2) {
        std::fprintf(stderr, "warning: %s has no vrt2/vert feature.\n", family.c_str());
    }
}

VerticalTable* LoadVerticalTable(FT_Face face) {
    auto* table = new VerticalTable;
    const std::string family = face && face->family_name ? face->family_name : "";
    if (!face) return table;
    FT_Bytes base = nullptr, gdef = nullptr, gpos = nullptr, gsub = nullptr, jstf = nullptr;
    const FT_Error error = FT_OpenType_Validate(face, FT_VALIDATE_GSUB, &base, &gdef, &gpos, &gsub, &jstf);
    if (error == FT_Err_Unimplemented_Feature) {
        std::fputs(
            "warning: FT_OpenType_Validate is disabled. Replace FreeType2 with otvalid-enabled version.\n",
            stderr);
    }
    if (error == 0 && gsub) {
        // The validator hands back the table without its length: take it from the directory.
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) == 0) {
            ParseVerticalTable(gsub, length, family, table);
        }
        FT_OpenType_Free(face, gsub);
        return table;
    }
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) != 0 || length == 0) {
        std::fprintf(stderr, "warning: %s has no GSUB table.\n", family.c_str());
        return table;
    }
    // Rejected by the validator (or no validator): read the raw table with our own checked reader.
    std::vector<uint8_t> raw(length);
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, raw.data(), &length) == 0) {
        ParseVerticalTable(raw.data(), raw.size(), family, table);
    }
    return table;
}

uint32_t GetVerticalGlyph(const VerticalTable* table, uint32_t glyph) {
    if (!table) return 0;
    for (const VerticalSubtable& s : table->vertical) {
        const int index = FindInCoverage(s, glyph);
        if (index < 0) continue;
        if (s.format == 1) return (glyph + static_cast<uint32_t>(static_cast<int32_t>(s.delta))) & 0xFFFF;
        if (s.format == 2)
            return static_cast<size_t>(index) < s.substitutes.size() ? s.substitutes[index] : 0;
    }
    return 0;
}

void FreeVerticalTable(VerticalTable* table) { delete table; }
