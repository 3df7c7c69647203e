/*
 * Checks XML before TinyXML sees it: MeasureXml scans the text once, without recursion, counting
 * nesting depth, elements and attributes. ParseXmlText refuses text whose size or counts exceed
 * XmlLimits, then hands TinyXML a copy whose UTF-8 has been repaired. Refusals and parse errors
 * return E_FAIL with a one-line reason built by Printf. ParseXmlText also turns off TinyXML's
 * process-wide white-space condensing, which then holds for every later parse.
 */
#include "package/format/xml_text.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32/text.h"

namespace zuno {

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts anything past 255 bytes and terminates the buffer, so the returned line is at
    // most 255 characters.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    return line;
}

}  // namespace

XmlShape MeasureXml(std::string_view s) {
    XmlShape shape;
    const size_t n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // A name may start with a letter, '_' or any byte from 0x7F up, so names in non-ASCII UTF-8
    // count.
    auto nameStart = [&](size_t k) {
        return k < n && (std::isalpha(byte(k)) || byte(k) == '_' || byte(k) >= 0x7F);
    };
    // White space as TinyXML skips it in UTF-8 documents, byte-order marks included.
    auto skipSpace = [&](size_t k) {
        for (;;) {
            if (k < n && std::isspace(byte(k))) {
                ++k;
            } else if (k + 2 < n && byte(k) == 0xEF &&
                       ((byte(k + 1) == 0xBB && byte(k + 2) == 0xBF) ||
                        (byte(k + 1) == 0xBF && (byte(k + 2) == 0xBE || byte(k + 2) == 0xBF)))) {
                k += 3;
            } else {
                return k;
            }
        }
    };
    auto skipPast = [&](size_t from, std::string_view end) {
        // An unterminated comment, CDATA section or tag runs to the end of the text.
        const size_t at = s.find(end, from);
        return at == std::string_view::npos ? n : at + end.size();
    };
    int depth = 0;
    auto open = [&] {
        // depth is the current nesting; shape.depth keeps the highest value it reaches.
        shape.depth = std::max(shape.depth, ++depth);
        ++shape.elements;
    };
    // A start tag or an XML declaration: runs to the '>' outside quoted values that follow '='.
    auto skipTag = [&](size_t j, bool* selfClosing) {
        char last = 0;
        size_t attributes = 0;
        while (j < n && s[j] != '>') {
            if (s[j] == '=') {
                ++attributes;
                j = skipSpace(j + 1);
                last = '=';
                if (j < n && (s[j] == '"' || s[j] == '\'')) {
                    // A quoted value ends at the next matching quote; each '<' followed by a name
                    // start inside it is counted as an opening, which keeps the figures upper
                    // bounds.
                    const size_t close = s.find(s[j], j + 1);
                    const size_t stop = close == std::string_view::npos ? n : close;
                    for (size_t k = j + 1; k < stop; ++k) {
                        if (s[k] == '<' && nameStart(k + 1)) open();
                    }
                    // An unclosed quote consumes the rest of the text.
                    j = stop == n ? n : stop + 1;
                    last = '"';
                }
                continue;
            }
            if (s[j] == '<' && nameStart(j + 1)) open();
            last = s[j];
            ++j;
        }
        shape.attributes += attributes;
        shape.attributesInOne = std::max(shape.attributesInOne, attributes);
        // Self-closing means the last character before '>' is '/', as in <a x="1"/>; a quoted
        // value right before '>' sets last to '"', so such a tag is not self-closing.
        if (selfClosing) *selfClosing = last == '/';
        return j < n ? j + 1 : n;
    };
    size_t i = 0;
    while (i < n) {
        if (s[i] != '<') {
            ++i;
        } else if (s.compare(i, 4, "<!--") == 0) {
            i = skipPast(i + 4, "-->");
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(i + 9, "]]>");
        } else if (i + 5 <= n && win32::EqualsNoCaseAscii(s.substr(i, 5), std::string_view("<?xml"))) {
            i = skipTag(i + 5, nullptr);
        } else if (i + 1 < n && s[i + 1] == '/') {
            // A stray closing tag never takes depth below zero.
            depth = depth > 0 ? depth - 1 : 0;
            i = skipPast(i + 2, ">");
        } else if (nameStart(i + 1)) {
            bool selfClosing = false;
            open();
            i = skipTag(i + 1, &selfClosing);
            // A self-closing element counts toward depth while open but leaves it unchanged
            // afterwards; e.g. <a><b/></a> reaches depth 2 and ends at 0.
            if (selfClosing) --depth;
        } else {
            // Other markup, such as <!DOCTYPE or a processing instruction, is skipped to the next
            // '>'.
            i = skipPast(i + 1, ">");
        }
    }
    return shape;
}

HRESULT ParseXmlText(std::string_view bytes, TiXmlDocument* doc, std::string* why, const XmlLimits& limits) {
    auto refuse = [&](std::string text) {
        if (why) *why = std::move(text);
        return E_FAIL;
    };
    if (doc == nullptr) return E_INVALIDARG;
    // Cleared first, so a text refused before parsing leaves doc empty.
    doc->Clear();
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    if (bytes.size() > limits.maxBytes) {
        return refuse(Printf("XML text of %zu bytes is larger than the %zu bytes allowed", bytes.size(),
                             limits.maxBytes));
    }
    if (bytes.find('\0') != std::string_view::npos) return refuse("XML text holds a NUL byte");
    // Round-tripping through wide text turns every malformed sequence into U+FFFD, so the parser never
    // meets a lead byte without its continuation bytes.
    const std::string text = win32::WideToUtf8(win32::Utf8ToWide(bytes));
    // The repaired text is measured because it is also what TinyXML parses, so the counts describe
    // the same bytes.
    const XmlShape shape = MeasureXml(text);
    if (shape.depth > limits.maxDepth) {
        return refuse(
            Printf("XML elements nest %d deep; at most %d levels are allowed", shape.depth, limits.maxDepth));
    }
    if (shape.elements > limits.maxElements || shape.attributes > limits.maxAttributes ||
        shape.attributesInOne > limits.maxAttributesInOne) {
        return refuse(Printf(
            "XML text has too many elements or attributes (%zu elements, %zu attributes, %zu in one element)",
            shape.elements, shape.attributes, shape.attributesInOne));
    }
    // Text nodes keep their white space, so a rewritten file says what the original said.
    TiXmlBase::SetCondenseWhiteSpace(false);
    // TinyXML reads a NUL-terminated copy; the earlier NUL check ensures that no part of the text
    // lies past a terminator.
    doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc->Error()) {
        return refuse(Printf("malformed XML (%s, line %d)", doc->ErrorDesc(), doc->ErrorRow()));
    }
    // A text holding only a declaration or comments can parse without error yet has no root, so it
    // is refused here.
    if (doc->RootElement() == nullptr) return refuse("XML text has no root element");
    return S_OK;
}

}  // namespace zuno
