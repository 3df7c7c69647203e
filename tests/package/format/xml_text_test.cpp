/*
 * Checks zuno::ParseXmlText. It screens XML text for nesting depth, element count, attributes per
 * element, total size and embedded NUL before TinyXML parses it, and it can report in a string why
 * the text was refused.
 */
#include "package/format/xml_text.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// Opens n a elements and then closes them, so the nesting depth is exactly n.
std::string Nested(int levels) { return Repeat("<a>", levels) + Repeat("</a>", levels); }

TEST(XmlText, RefusesWhatTheParserCannotTakeSafelyBeforeParsing) {
    struct Case {
        const char* label;
        std::string text;
        HRESULT result;
        const char* why;
    } cases[] = {
        {"256 levels", Nested(256), S_OK, ""},
        {"257 levels", Nested(257), E_FAIL, "nest 257 deep"},
        {"40000 levels", Nested(40000), E_FAIL, "nest 40000 deep"},
        // Markup that hides nesting from a naive scan still counts: openings in values, comments closing
        // nothing, declarations.
        {"hidden in values", Repeat("<a x=\"</a>\"><!--</a>-->", 300) + Repeat("</a>", 300), E_FAIL, "nest"},
        {"self-closing siblings", "<UI>" + Repeat("<e n=\"1\"/>", 5000) + "</UI>", S_OK, ""},
        {"too many elements", "<UI>" + Repeat("<e/>", (1 << 17) + 1) + "</UI>", E_FAIL, "too many elements"},
        {"attributes in one element", "<UI " + Repeat("a=\"1\" ", 257) + "/>", E_FAIL, "257 in one element"},
        {"too large", "<UI>" + std::string(16u << 20, ' ') + "</UI>", E_FAIL, "larger than"},
        {"NUL inside", std::string("<UI>\0</UI>", 10), E_FAIL, "NUL"},
        {"terminating NUL", std::string("<UI/>\0\0", 7), S_OK, ""},
        {"malformed", "<UI><a></UI>", E_FAIL, "malformed XML"},
        {"no element", "just text", E_FAIL, ""},
        {"empty", "", E_FAIL, ""},
        {"truncated lead byte", "<UI a=\"\xE6\x8F\"/>\xEF", S_OK, ""},
    };
    // The limits these cases pin down: depth 256 passes and 257 fails; 5000 sibling elements pass
    // and (1 << 17) + 1 fail; 257 attributes in one element fail; 16 MiB of content fails. A NUL
    // inside the text fails while trailing NULs pass, and truncated UTF-8 bytes pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TiXmlDocument doc;
        std::string why;
        EXPECT_EQ(zuno::ParseXmlText(c.text, &doc, &why), c.result);
        // find on an empty string always matches, so cases with an empty why check only the
        // result.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (c.result == S_OK) {
            // A successful parse must also leave a root element in the document.
            EXPECT_NE(doc.RootElement(), nullptr);
        }
    }
}

TEST(XmlText, KeepsWhiteSpaceInsideText) {
    TiXmlDocument doc;
    ASSERT_EQ(zuno::ParseXmlText("<a>  two  spaces\n  and a line </a>", &doc), S_OK);
    // Text content keeps its leading, repeated and trailing spaces and its newlines; white space
    // is not condensed.
    EXPECT_STREQ(doc.RootElement()->GetText(), "  two  spaces\n  and a line ");
}

TEST(XmlText, RefusalLeavesNoDocumentAndErrorsKeepWhatWasRead) {
    TiXmlDocument doc;
    ASSERT_EQ(zuno::ParseXmlText("<a><b/></a>", &doc), S_OK);
    // A text refused during screening empties a document that still held an earlier parse.
    EXPECT_EQ(zuno::ParseXmlText(Nested(300), &doc), E_FAIL);
    EXPECT_EQ(doc.FirstChildElement(), nullptr);
    // The header reader tolerates a damaged tail after the root's first children.
    EXPECT_EQ(zuno::ParseXmlText("<Skin><name value=\"x\"/><oops", &doc), E_FAIL);
    ASSERT_NE(doc.FirstChildElement(), nullptr);
    EXPECT_NE(doc.FirstChildElement()->FirstChildElement("name"), nullptr);
}

}  // namespace
