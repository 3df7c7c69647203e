/*
 * Checks the skin XML writer and the GUID rewriter. BuildSkinXml prints a fixed editor layout byte
 * for byte. ReplaceSkinGuid parses a Skin document, swaps the guid value and reprints it flat, and
 * refuses any other input without touching its output.
 */
#include "package/format/skin_xml.h"

#include <gtest/gtest.h>

TEST(SkinXml, EditorFormIsExact) {
    SkinInfo info;
    info.name = L"墨竹";
    info.author = L"A & B <c>";
    info.time = L"20261213102030123";
    info.email = L"a@b.c";
    info.version = L"2.0.0.1";
    info.description = L"说明";
    info.account = L"acc";
    info.guid = L"0A1B2C3D-0000-4000-8000-00000000ABCD";
    // The editor form is UTF-8 with CRLF line ends, four-space indents and a root version of 1.0,
    // and the description goes under the element named discrip. An ampersand and angle brackets
    // inside values are written as entities.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<Skin version=\"1.0\">\r\n"
        "    <name value=\"\xE5\xA2\xA8\xE7\xAB\xB9\" />\r\n"
        "    <author value=\"A &amp; B &lt;c&gt;\" />\r\n"
        "    <time value=\"20261213102030123\" />\r\n"
        "    <email value=\"a@b.c\" />\r\n"
        "    <version value=\"2.0.0.1\" />\r\n"
        "    <discrip value=\"\xE8\xAF\xB4\xE6\x98\x8E\" />\r\n"
        "    <account value=\"acc\" />\r\n"
        "    <guid value=\"0A1B2C3D-0000-4000-8000-00000000ABCD\" />\r\n"
        "</Skin>\r\n";
    EXPECT_EQ(BuildSkinXml(info), expected);
}

TEST(SkinXml, ReplaceGuidReprintsFlatAndDropsTheBom) {
    const std::string input =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Skin version=\"1.0\">\r\n"
        "    <name value=\"n\" />\r\n    <guid value=\"old\" />\r\n</Skin>\r\n";
    std::string out;
    // The output drops the input's BOM, CRLF line ends and indentation, and uses bare LF with no
    // indent.
    ASSERT_EQ(ReplaceSkinGuid(input, L"ABCDEFGH", &out), S_OK);
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Skin version=\"1.0\">\n<name value=\"n\" />\n"
              "<guid value=\"ABCDEFGH\" />\n</Skin>\n");
}

TEST(SkinXml, ReplaceGuidRefusesOtherDocuments) {
    // A guid element must already exist under a Skin root, because a missing one is not added. A
    // document that does not parse completely is refused as well.
    const char* bad[] = {
        "",                                    // nothing
        "<Skin><name value=\"x\"/></Skin>",    // no guid
        "<Other><guid value=\"x\"/></Other>",  // root is not Skin
        "<Skin><guid value=\"x\"/>",           // not well formed
        "\x89PNG\r\n\x1a\n random bytes",      // not XML at all
    };
    for (const char* xml : bad) {
        // Presetting out shows that a call returning E_FAIL leaves the caller's string exactly as
        // it was.
        std::string out = "untouched";
        EXPECT_EQ(ReplaceSkinGuid(xml, L"ID", &out), E_FAIL) << xml;
        EXPECT_EQ(out, "untouched");
    }
}
