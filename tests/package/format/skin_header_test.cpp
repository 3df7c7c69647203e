/*
 * Checks the skin header reader. It parses UTF-8 skin XML, with or without a BOM, into
 * length-limited wide fields and a packed format version taken from the root's version attribute.
 * Text counts as a header only when it has a root element.
 */
#include "package/format/skin_header.h"

#include <gtest/gtest.h>

#include "package/format/skin_xml.h"
#include "platform/win32/text.h"

using SkinUtility::CSkinHeaderReader;

namespace {
bool ParseText(CSkinHeaderReader& r, const std::string& text) {
    // Passes the string's bytes to Parse as they are, so a BOM or any odd bytes reach the reader
    // unchanged.
    return r.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
}  // namespace

TEST(SkinHeaderReader, ReadsBothWrittenFormsAndABom) {
    SkinInfo info;
    info.name = L"晴空";
    info.author = L"作者";
    info.time = L"20261213101010001";
    info.email = L"e@x";
    info.version = L"2.0.0.1";
    info.description = L"d";
    info.account = L"acct";
    info.guid = L"OLD";
    const std::string editorForm = BuildSkinXml(info);
    std::string flatForm;
    // The flat form is the document reprinted by ReplaceSkinGuid, which also drops the BOM. The
    // three forms are the indented editor output, the flat reprint and a BOM-prefixed input.
    ASSERT_EQ(ReplaceSkinGuid("\xEF\xBB\xBF" + editorForm, L"NEWGUID1", &flatForm), S_OK);

    const struct {
        std::string text;
        const wchar_t* guid;
    } forms[] = {{editorForm, L"OLD"}, {flatForm, L"NEWGUID1"}, {"\xEF\xBB\xBF" + editorForm, L"OLD"}};
    for (const auto& [text, guid] : forms) {
        CSkinHeaderReader r;
        ASSERT_TRUE(ParseText(r, text));
        EXPECT_TRUE(r.IsValid());
        // The version "1.0" packs its major part into the high 16 bits and its minor part into the
        // low 16 bits: 1 << 16 gives 0x10000.
        EXPECT_EQ(r.formatVersion, 0x10000u);
        EXPECT_EQ(r.name, L"晴空");
        EXPECT_EQ(r.author, L"作者");
        EXPECT_EQ(r.time, L"20261213101010001");
        EXPECT_EQ(r.email, L"e@x");
        EXPECT_EQ(r.version, L"2.0.0.1");
        EXPECT_EQ(r.description, L"d");
        EXPECT_EQ(r.account, L"acct");
        EXPECT_EQ(r.guid, guid);
    }
}

TEST(SkinHeaderReader, RootNameVersionAndFieldLengths) {
    const std::string longDescription(200, 'd');
    const std::string longName(100, 'n');
    CSkinHeaderReader r;
    ASSERT_TRUE(ParseText(r, "<Other version=\"3.12\"><discrip value=\"" + longDescription +
                                 "\"/><name value=\"" + longName + "\"/><guid/></Other>"));
    // "3.12" packs to 3 << 16 | 12, which is 0x3000C. The root's name is not checked, so Other is
    // read just like Skin.
    EXPECT_EQ(r.formatVersion, (3u << 16) | 12u);
    // Long values are cut short, not rejected: 200 description characters keep 127, and 100 name
    // characters keep 63.
    EXPECT_EQ(r.description, std::wstring(127, L'd'));
    EXPECT_EQ(r.name, std::wstring(63, L'n'));
    EXPECT_EQ(r.guid, L"");  // an element without "value" leaves the field empty
    EXPECT_EQ(r.author, L"");

    CSkinHeaderReader noVersion;
    ASSERT_TRUE(ParseText(noVersion, "<Skin><name value=\"x\"/></Skin>"));
    EXPECT_EQ(noVersion.formatVersion, 0u);

    // The path is 401 characters ("/" plus 400), and only its first 259 are kept.
    noVersion.SetPackagePath(L"/" + std::wstring(400, L'p'));
    EXPECT_EQ(noVersion.packagePath.size(), 259u);
}

TEST(SkinHeaderReader, NoRootElementIsNotAHeader) {
    for (const std::string& text :
         {std::string(), std::string("<?xml version=\"1.0\"?>"), std::string("junk")}) {
        CSkinHeaderReader r;
        // Parse fails whether the text is empty, holds only a declaration or is not XML, because
        // none of them has a root element.
        EXPECT_FALSE(ParseText(r, text));
        EXPECT_FALSE(r.IsValid());
    }
}
