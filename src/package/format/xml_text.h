// The one way outside XML (skin.xml, candidate.xml, status.xml) reaches TinyXML. TinyXML parses
// recursively and keeps every node, so a hostile file could exhaust the stack or memory; the text is measured
// first by a linear scan and refused when it is larger or deeper than a skin ever needs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

class TiXmlDocument;

namespace zuno {

struct XmlLimits {
    size_t maxBytes = 16u << 20;      // a skin's XML is a few hundred KB at most
    int maxDepth = 256;               // element nesting; skins need a few dozen levels
    size_t maxElements = 1u << 17;    // elements in the whole document
    size_t maxAttributes = 1u << 18;  // attributes in the whole document
    size_t maxAttributesInOne = 256;  // TinyXML checks each attribute against the others of its element
};

// What the scan finds. Markup is delimited as TinyXML delimits it; where the scan may read a region
// longer than TinyXML does (quoted values), openings inside still count, so the figures are upper bounds.
struct XmlShape {
    int depth = 0;
    size_t elements = 0;
    size_t attributes = 0;
    size_t attributesInOne = 0;
};
XmlShape MeasureXml(std::string_view text);

// Parses UTF-8 XML into `doc`. Trailing NUL bytes (old tools wrote a terminating zero) are ignored; a NUL
// elsewhere, text beyond `limits` or malformed XML gives E_FAIL and, when `why` is given, one line saying
// why. Malformed UTF-8 is repaired (U+FFFD) before the parser sees it, and white space inside text is kept
// as written. A text refused before parsing leaves `doc` empty; after a parse error `doc` holds what TinyXML
// read up to the error.
HRESULT ParseXmlText(std::string_view bytes, TiXmlDocument* doc, std::string* why = nullptr,
                     const XmlLimits& limits = XmlLimits());

}  // namespace zuno
