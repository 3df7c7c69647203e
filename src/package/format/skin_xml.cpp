#include "package/format/skin_xml.h"

#include <tinyxml.h>

#include <string_view>

#include "package/format/xml_text.h"
#include "platform/win32/text.h"

std::string BuildSkinXml(const SkinInfo& info) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Skin");
    root->SetAttribute("version", "1.0");
    doc.LinkEndChild(root);
    for (const SkinInfoFieldRow& field : SkinInfoFields()) {
        auto* child = new TiXmlElement(field.element);
        child->SetAttribute("value", win32::WideToUtf8(info.*field.member));
        root->LinkEndChild(child);
    }
    // The printer's own line break ("\n") becomes CR LF afterwards: setting it to "\r\n" makes GCC's
    // optimiser report a (false) uninitialised read inside the printer's string. Attribute values never
    // hold a raw line break (the printer writes them as character references).
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    doc.Accept(&printer);
    std::string text;
    text.reserve(printer.Size() + printer.Size() / 16);
    for (const char c : std::string_view(printer.CStr(), printer.Size())) {
        if (c == '\n') text.push_back('\r');
        text.push_back(c);
    }
    return text;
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
    printer.SetIndent("");  // the line break stays the printer's own "\n"
    doc.Accept(&printer);
    if (printer.Size() == 0) return refuse("printed as nothing");
    *out = printer.Str();
    return S_OK;
}
