// Element descriptions in XML: loading, saving, the round trip, and outside XML that must not hurt.
#include "uifw/element_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "uifw/element_registry.h"
#include "uifw/frame.h"
#include "uifw/image.h"

using namespace uifw;

namespace {

// Parses `xml` and loads the first element below the root.
ElementPtr Load(const std::string& xml) {
    // Records a parse failure but still returns null when there is no root element. The last two
    // arguments of LoadElementTree are null here: no parent and no resource file.
    TiXmlDocument doc;
    EXPECT_EQ(ParseElementXml(xml, &doc), S_OK) << xml;
    CKXElement* out = nullptr;
    if (!doc.RootElement()) return nullptr;
    LoadElementTree(doc.RootElement()->FirstChildElement(), &out, nullptr, nullptr);
    return ElementPtr(out);
}

// Fails the test if saving does not return S_OK. The text is returned even then.
std::string Save(CKXElement* e) {
    std::string s;
    EXPECT_EQ(SaveElementTreeToString(e, &s), S_OK);
    return s;
}

// The text with every LF turned into CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Yields nullptr when the loaded element is not a frame, so callers can assert on it.
CKXFrame* AsFrame(const ElementPtr& p) { return dynamic_cast<CKXFrame*>(p.get()); }

// Everything a frame writes, in byte order, with the given values for the listed attributes.
const char* kFrameDefaults =
    "alphaValue=\"255\" anchorPoints=\"9\" autoAlign=\"false\" autoAlignType=\"0\" autoCalcHeight=\"false\" "
    "autoCalcWidth=\"false\" bkground=\"\" doubleClickMsg=\"false\" enable=\"true\" enableArrange=\"true\" "
    "enableForeground=\"true\" enableMsg=\"true\" foreground=\"\" foreground2=\"\" foregroundAlpha=\"64\" "
    "margin=\"0,0,0,0\" name=\"\" ncHitTest=\"1\" paintMargin=\"0,0,0,0\" position=\"0,0\" "
    "rect=\"0,0,-1,-1\" "
    "size=\"-1,-1\" sizeAsParent=\"false\" supportRgn=\"false\" tabOrder=\"65535\" textChangeLight=\"false\" "
    "textColorize=\"true\" toolText=\"\" unseen=\"false\" zOrder=\"0\"";

}  // namespace

// Even with no picture set, bkground is written as an empty attribute. Attributes appear in byte
// order ("foreground" before "foreground2"), indented four spaces, with CR LF line ends and a
// trailing CR LF after </UI>.
TEST(ElementXml, AFrameWithoutPicturesWritesEveryAttributeSortedAndAnEmptyBkground) {
    ElementPtr frame(new CKXFrame());
    const std::string expected =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<UI version=\"1.0\">\r\n    <CKXFrame ") +
        kFrameDefaults + " />\r\n</UI>\r\n";
    EXPECT_EQ(Save(frame.get()), expected);
}

TEST(ElementXml, RoundTripKeepsNestedPicturesAndChildren) {
    // The text is built to match the saver byte for byte, so that saving after loading reproduces
    // it. The child frame line is the default attribute list with its 7-character name="" replaced
    // by name="kid".
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<UI version=\"1.0\">\n"
        "    <CKXFrame alphaValue=\"200\" anchorPoints=\"384\" autoAlign=\"false\" autoAlignOffset=\"3,-4\" "
        "autoAlignType=\"8\" autoCalcHeight=\"false\" autoCalcWidth=\"false\" bkground=\"\" "
        "doubleClickMsg=\"true\" "
        "enable=\"true\" enableArrange=\"true\" enableForeground=\"false\" enableMsg=\"true\" "
        "foreground2=\"\" "
        "foregroundAlpha=\"12\" margin=\"1,2,3,4\" name=\"main\" ncHitTest=\"2\" paintMargin=\"5,6,7,8\" "
        "position=\"10,20\" rect=\"10,20,110,70\" size=\"100,50\" sizeAsParent=\"false\" supportRgn=\"true\" "
        "tabOrder=\"3\" textChangeLight=\"true\" textColorize=\"false\" toolText=\"\xE6\x8F\x90\xE7\xA4\xBA "
        "&quot;q&quot;\" "
        "unseen=\"false\" zOrder=\"-2\">\n"
        "        <Properties>\n"
        "            <foreground>\n"
        "                <CKXImage drawStyle=\"1\" file=\"\\bg.png\" name=\"\" stretchArea=\"1,1,2,2\" />\n"
        "            </foreground>\n"
        "        </Properties>\n"
        "        <Children>\n"
        "            <CKXFrame " +
        std::string(kFrameDefaults)
            .replace(std::string(kFrameDefaults).find("name=\"\""), 7, "name=\"kid\"") +
        " />\n"
        "            <CKXElement name=\"plain\" />\n"
        "        </Children>\n"
        "    </CKXFrame>\n"
        "</UI>\n";
    ElementPtr root = Load(xml);
    ASSERT_TRUE(root);
    CKXFrame* frame = AsFrame(root);
    ASSERT_NE(frame, nullptr);
    CKXImage* fg = nullptr;
    ASSERT_EQ(frame->GetForeground(&fg), S_OK);
    ASSERT_NE(fg, nullptr);
    // Loading connects the nested picture's subscriber to the frame that owns it.
    EXPECT_EQ(fg->GetSubscriber(), frame->GetEventStub());
    std::wstring tip;
    frame->GetToolText(&tip);
    // The UTF-8 bytes of the attribute are read as wide text, and each &quot; becomes a plain
    // double quote.
    EXPECT_EQ(tip, L"\u63D0\u793A \"q\"");

    // The tooltip holds a double quote, so TinyXML writes that one value in single quotes; the text read
    // with LF line ends is written with CR LF.
    std::string expected = WithCrLf(xml);
    // Only the quoting of this one value changes. The &quot; entities inside the single quotes
    // stay as they are.
    const std::string quoted = "toolText=\"\xE6\x8F\x90\xE7\xA4\xBA &quot;q&quot;\"";
    expected.replace(expected.find(quoted), quoted.size(),
                     "toolText='\xE6\x8F\x90\xE7\xA4\xBA &quot;q&quot;'");
    const std::string saved = Save(root.get());
    EXPECT_EQ(saved, expected);

    // And what was written, CR LF included, loads back to the same text.
    ElementPtr again = Load(saved);
    ASSERT_TRUE(again);
    // Saving the reloaded tree reproduces the saved text exactly, so the round trip is stable.
    EXPECT_EQ(Save(again.get()), saved);
}

TEST(ElementXml, ValuesFollowTheEncodingsExactly) {
    ElementPtr root = Load(
        "<UI><CKXFrame unseen=\"True\" enable=\"TRUE\" alphaValue=\"511\" zOrder=\"12abc\" rect=\"1,2\" "
        "/></UI>");
    CKXFrame* f = AsFrame(root);
    ASSERT_NE(f, nullptr);
    // Only the exact text "true" reads as true. unseen="True" therefore leaves the frame visible,
    // and enable="TRUE" disables it.
    EXPECT_TRUE(f->IsVisible());  // "True" is not "true"
    EXPECT_FALSE(f->IsEnabled());
    BYTE alpha = 0;
    f->GetAlphaValue(&alpha);
    // 511 is 0x1FF; keeping the low 8 bits gives 0xFF = 255.
    EXPECT_EQ(alpha, 255);  // low 8 bits of 511
    int z = 0;
    f->GetZOrder(&z);
    // Number parsing stops at the first non-digit, so "12abc" gives 12.
    EXPECT_EQ(z, 12);
    // With only two fields given, left and top become 1 and 2, while right and bottom keep the
    // defaults of -1.
    EXPECT_EQ(f->GetRectValue(), (RECT{1, 2, -1, -1}));  // missing fields keep their value
    // anchorPoints is written unsigned; read back through wtol, which saturates.
    f->SetAnchorPoints(0x80000000u);
    PropertyMap map;
    f->GetProperties(map);
    // 0x80000000 is written unsigned as 2147483648. Reading it back through wtol clamps it to
    // 0x7FFFFFFF, so values above that do not survive a round trip.
    EXPECT_EQ(map["anchorPoints"].text, L"2147483648");
    f->SetProperties(map);
    UINT bits = 0;
    f->GetAnchorPoints(&bits);
    EXPECT_EQ(bits, 0x7FFFFFFFu);
}

TEST(ElementXml, UnknownTagsAndDuplicateNamesSkipOnlyTheirOwnSubtree) {
    ElementPtr root = Load(
        "<UI><CKXFrame><Children>"
        "<CKXFrame name=\"b\"><Children><CKXFrame name=\"inner\"/></Children></CKXFrame>"
        "<NoSuchType name=\"u\"><Children><CKXFrame name=\"lost\"/></Children></NoSuchType>"
        "<CKXFrame name=\"b\" zOrder=\"9\"/>"
        "<CKXFrame name=\"c\"/>"
        "</Children></CKXFrame></UI>");
    CKXFrame* f = AsFrame(root);
    ASSERT_NE(f, nullptr);
    // Of four children, the unknown type and the second "b" are dropped, leaving the first "b" and
    // "c".
    ASSERT_EQ(f->GetChildFrameCount(), 2);
    EXPECT_EQ(f->ChildFrames()[0]->Name(), L"b");
    int z = -1;
    f->ChildFrames()[0]->GetZOrder(&z);
    EXPECT_EQ(z, 0);  // the first "b", not the duplicate
    EXPECT_EQ(f->ChildFrames()[1]->Name(), L"c");
    CKXElement* found = nullptr;
    EXPECT_EQ(f->FindElement(L"inner", &found), S_OK);
    // The subtree under the unknown tag is skipped whole, so its "lost" child is never created.
    // The "inner" child under the kept "b" is created.
    EXPECT_EQ(f->FindElement(L"lost", &found), E_FAIL);

    TiXmlDocument doc;
    ASSERT_EQ(ParseElementXml("<UI><Nope/></UI>", &doc), S_OK);
    // Starts the out pointer at a non-null value to show that failure resets it to nullptr.
    CKXElement* out = reinterpret_cast<CKXElement*>(1);
    EXPECT_EQ(LoadElementTree(doc.RootElement()->FirstChildElement(), &out, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(out, nullptr);
    // With no out pointer the call fails.
    EXPECT_EQ(LoadElementTree(doc.RootElement(), nullptr, nullptr, nullptr), E_FAIL);
}

TEST(ElementXml, PicturesAsTextOrOfTheWrongKindMeanNoPicture) {
    // A bkground given as an attribute, and a foreground holding a frame, both leave the picture
    // unset. foreground2 appears twice.
    ElementPtr root = Load(
        "<UI><CKXFrame bkground=\"ignored\"><Properties>"
        "<foreground><CKXFrame name=\"notapicture\"/></foreground>"
        "<foreground2><CKXImage file=\"a.png\"/></foreground2>"
        "<foreground2><CKXImage file=\"b.png\"/></foreground2>"
        "</Properties></CKXFrame></UI>");
    CKXFrame* f = AsFrame(root);
    ASSERT_NE(f, nullptr);
    // The non-null start value shows that the getter writes nullptr, not merely that it leaves the
    // pointer alone.
    CKXImage* img = reinterpret_cast<CKXImage*>(1);
    f->GetBkground(&img);
    EXPECT_EQ(img, nullptr);
    f->GetForeground(&img);
    EXPECT_EQ(img, nullptr);
    f->GetForeground2(&img);
    ASSERT_NE(img, nullptr);  // the later property of the same name wins
    PropertyMap map;
    img->GetProperties(map);
    EXPECT_EQ(map["file"].text, L"b.png");
}

TEST(ElementXml, LoadNamedElementIntoConfiguresAnExistingObject) {
    TiXmlDocument doc;
    ASSERT_EQ(ParseElementXml("<UI>"
                              "<CKXButton name=\"other\" zOrder=\"1\"/>"
                              "<AnyTag name=\"status\" zOrder=\"4\" toolText=\"t\">"
                              "<Children><CKXFrame name=\"k\"/></Children></AnyTag>"
                              "<CKXFrame name=\"status\" zOrder=\"8\"/>"
                              "</UI>",
                              &doc),
              S_OK);
    ElementPtr window(new CKXFrame());
    auto* w = static_cast<CKXFrame*>(window.get());
    // The search is by name attribute in document order. The first match is an arbitrary tag whose
    // attributes and Children load into the existing frame; the later CKXFrame named "status"
    // (zOrder 8) is ignored.
    ASSERT_EQ(LoadNamedElementInto(doc.RootElement(), L"status", w, nullptr), S_OK);
    int z = 0;
    w->GetZOrder(&z);
    EXPECT_EQ(z, 4);  // the first match; its tag is not looked at
    EXPECT_EQ(w->Name(), L"status");
    EXPECT_EQ(w->GetChildFrameCount(), 1);
    // A name that matches nothing still returns S_OK. A null document root is an invalid argument.
    EXPECT_EQ(LoadNamedElementInto(doc.RootElement(), L"absent", w, nullptr), S_OK);
    EXPECT_EQ(LoadNamedElementInto(nullptr, L"status", w, nullptr), E_INVALIDARG);
}

TEST(ElementXml, SaveElementTreeWritesTheFileAndReplacesAnOldOne) {
    testsupport::TempDir dir;
    const std::wstring path = dir.WPath() + L"/candidate.xml";
    ElementPtr frame(new CKXFrame());
    frame->SetName(L"\u5019\u9009");
    // The line break is written as a character reference, so the frame still occupies one line of
    // the file.
    AsFrame(frame)->SetToolText(L"two\nlines");  // a line break inside a value is written as a reference
    testsupport::WriteFileBytes(dir.Path() / "candidate.xml",
                                std::string("old content that is longer than nothing"));
    ASSERT_EQ(SaveElementTree(frame.get(), path), S_OK);
    std::string memory;
    SaveElementTreeToString(frame.get(), &memory);
    const std::string file = testsupport::ReadFileBytes(dir.Path() / "candidate.xml");
    // The file matches the in-memory text exactly, so none of the longer old content remains after
    // the save.
    EXPECT_EQ(file, memory);
    // Every line ends with CR LF, none with a bare LF or CR.
    size_t lines = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n') {
            EXPECT_TRUE(i > 0 && file[i - 1] == '\r') << i;
            ++lines;
        } else if (file[i] == '\r') {
            EXPECT_TRUE(i + 1 < file.size() && file[i + 1] == '\n') << i;
        }
    }
    // The four lines are the declaration, <UI>, the frame, and </UI>.
    EXPECT_EQ(lines, 4u);
    EXPECT_EQ(file.substr(file.size() - 7), "</UI>\r\n");
    // The file reads back to the same tree.
    ElementPtr again = Load(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Name(), L"\u5019\u9009");
    std::wstring tip;
    AsFrame(again)->GetToolText(&tip);
    EXPECT_EQ(tip, L"two\nlines");
    EXPECT_EQ(Save(again.get()), memory);
    // A folder that does not exist is not created; the save fails.
    EXPECT_EQ(SaveElementTree(frame.get(), dir.WPath() + L"/no/such/folder/x.xml"), E_FAIL);
}

TEST(ElementXml, HostileInputIsRefusedOrReadSafely) {
    TiXmlDocument doc;
    // Deep nesting, also hidden behind comments, quoted values and declarations; all well-formed, so
    // only the nesting limit refuses them.
    auto nested = [](int levels, const std::string& open) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += open;
        for (int i = 0; i < levels; ++i) s += "</a>";
        return s;
    };
    // The nesting limit lies somewhere between 150 and 5000 levels.
    EXPECT_EQ(ParseElementXml(nested(150, "<a>"), &doc), S_OK);
    EXPECT_EQ(ParseElementXml(nested(5000, "<a>"), &doc), E_FAIL);
    // Look-alike closing tags inside attribute values, comments and a declaration do not close an
    // element, so the real depth is still counted.
    EXPECT_EQ(ParseElementXml(nested(150, "<a x=\"</a>\"><!--</a>--><b y='/>'/>"), &doc), S_OK);
    EXPECT_EQ(ParseElementXml(nested(5000, "<a x=\"</a>\"><!--</a>--><b y='/>'/>"), &doc), E_FAIL);
    EXPECT_EQ(ParseElementXml(nested(5000, "<a><?xml version=\"</a>\"?>"), &doc), E_FAIL);
    EXPECT_EQ(ParseElementXml(nested(5000, "<a x=\xEF\xBB\xBF\"</a>\">"), &doc), E_FAIL);
    // Many siblings are fine.
    std::string wide = "<UI>";
    for (int i = 0; i < 5000; ++i) wide += "<CKXElement name=\"e\"/>";
    wide += "</UI>";
    EXPECT_EQ(ParseElementXml(wide, &doc), S_OK);
    // A NUL after white space in the declaration; truncated UTF-8 lead bytes at the end.
    static const char kNulInDeclaration[] = "<?xml \0 version=\"1.0\"?><UI/>";
    // Passing the length minus one keeps the embedded NUL and drops only the terminator; a plain
    // C-string conversion would stop at the NUL.
    EXPECT_EQ(ParseElementXml(std::string(kNulInDeclaration, sizeof(kNulInDeclaration) - 1), &doc), E_FAIL);
    // A lead byte cut off inside an unfinished attribute fails. A truncated sequence inside a
    // closed value, and a stray byte after the root element, are both accepted.
    EXPECT_EQ(ParseElementXml("<UI><CKXFrame name=\"\xEF", &doc), E_FAIL);
    EXPECT_EQ(ParseElementXml("<UI a=\"\xE6\x8F\"/>\xEF", &doc), S_OK);
    EXPECT_EQ(ParseElementXml("", &doc), E_FAIL);
    EXPECT_EQ(ParseElementXml("not xml", &doc), E_FAIL);
}

TEST(ElementXml, RegistryKeepsTheFirstCreatorAndCreatesByType) {
    CKXElement* e = nullptr;
    ASSERT_EQ(CreateElementByType("CKXFrame", &e, nullptr, nullptr), S_OK);
    ElementPtr owned(e);
    EXPECT_EQ(std::string(e->GetTypeName()), "CKXFrame");
    // An unknown type is not an error: the call returns S_OK with a null element, and only a
    // missing out pointer fails.
    EXPECT_EQ(CreateElementByType("Missing", &e, nullptr, nullptr), S_OK);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(CreateElementByType("CKXFrame", nullptr, nullptr, nullptr), E_FAIL);
    // Registering an existing name returns S_FALSE and keeps the first creator. The next create
    // still yields a CKXFrame, not the CKXElement this creator would make.
    EXPECT_EQ(RegisterElementType("CKXFrame", [] { return new CKXElement(); }), S_FALSE);
    ASSERT_EQ(CreateElementByType("CKXFrame", &e, nullptr, nullptr), S_OK);
    ElementPtr second(e);
    EXPECT_EQ(std::string(e->GetTypeName()), "CKXFrame");
    for (const char* type : {"CKXWindow", "CKXButton", "CKXImage", "CKXElement"})
        EXPECT_TRUE(CCreateCollector::Instance().IsRegistered(type));
}
