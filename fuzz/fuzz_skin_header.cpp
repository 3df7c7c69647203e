// Fuzz target: skin.xml text through the header reader and the identifier rewrite of --RESETID. When the
// rewrite accepts the text, its output must read back with the new identifier and every other header field
// as the input gave it, and so must the output of rewriting that output again. (The text itself is not
// stable under rewriting when the root mixes text with elements: the printer puts such text on lines of
// its own, and the line breaks become part of the text next time. No header field is text.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "package/format/skin_header.h"
#include "package/format/skin_xml.h"

namespace {

[[noreturn]] void Fail(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

bool SameFields(const SkinUtility::CSkinHeaderReader& a, const SkinUtility::CSkinHeaderReader& b) {
    return a.formatVersion == b.formatVersion && a.name == b.name && a.author == b.author &&
           a.time == b.time && a.email == b.email && a.version == b.version &&
           a.description == b.description && a.account == b.account;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SkinUtility::CSkinHeaderReader input;
    const bool read = input.Parse(data, size);
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string printed;
    std::string why;
    if (FAILED(ReplaceSkinGuid(xml, L"ABCDEFGH", &printed, &why))) return 0;
    if (!read) Fail("the rewrite accepted a text the header reader cannot read");
    SkinUtility::CSkinHeaderReader output;
    if (!output.Parse(reinterpret_cast<const uint8_t*>(printed.data()), printed.size()))
        Fail("the rewritten text does not parse");
    if (output.guid != L"ABCDEFGH") Fail("the rewritten text has another identifier");
    if (!SameFields(input, output)) Fail("the rewrite changed another header field");
    std::string again;
    if (FAILED(ReplaceSkinGuid(printed, L"ABCDEFGH", &again, &why))) Fail("the rewritten text is refused");
    SkinUtility::CSkinHeaderReader twice;
    if (!twice.Parse(reinterpret_cast<const uint8_t*>(again.data()), again.size()) ||
        twice.guid != L"ABCDEFGH" || !SameFields(input, twice)) {
        Fail("rewriting the rewritten text changed a header field");
    }
    return 0;
}
