#include "package/format/skin_xml.h"

#include <tinyxml.h>

#include "package/format/xml_text.h"
#include "platform/win32/text.h"

std::string BuildSkinXml(const SkinInfo& info) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Skin");
    root->SetAttribute("version", "1.0");
    doc.LinkEndChild(root);
    for (const SkinInfoFieldSpec& field : SkinInfoFields()) {
        auto* child = new TiXmlElement(field.element);
        child->SetAttribute("value", win32::WideToUtf8(info.*field.member));
        root->LinkEndChild(child);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\r\n");
    doc.Accept(&printer);
    return printer.Str();
}

HRESULT ReplaceSkinGuid(const std::string& xml, const std::wstring& guid, std::string* out,
                        std::string* why) {
    if (out == nullptr) return E_INVALIDARG;
    auto refuse = [&](const char* text) {
        if (why) *why = text;
        return E_FAIL;
    };
    TiXmlDocument doc;
    if (FAILED(zuno::ParseXmlText(xml, &doc, why))) return E_FAIL;
    TiXmlElement* root = doc.RootElement();
    if (root == nullptr || std::string(root->Value()) != "Skin")
        return refuse("has no root element \"Skin\"");
    TiXmlElement* element = root->FirstChildElement("guid");
    if (element == nullptr) return refuse("has no element \"guid\"");
    element->SetAttribute("value", win32::WideToUtf8(guid));
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("\n");
    doc.Accept(&printer);
    if (printer.Size() == 0) return refuse("printed as nothing");
    *out = printer.Str();
    return S_OK;
}
