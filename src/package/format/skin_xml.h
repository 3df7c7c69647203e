// skin.xml: the text the editor writes, and the identifier rewrite of the command line.
#pragma once

#include <string>

#include "package/format/skin_info.h"
#include "platform/win32/types.h"

// The editor's form of skin.xml: declaration, root "Skin" version "1.0", the eight children in order
// (name, author, time, email, version, discrip, account, guid) each as <x value="..." />, four blanks of
// indentation, CR LF line ends, no byte-order mark. Values are UTF-8 with the XML library's escaping.
std::string BuildSkinXml(const SkinInfo& info);

// Reprints `xml` (UTF-8, a leading byte-order mark allowed) with the "value" of Skin/guid set to `guid`,
// with no indentation and LF line ends and without a byte-order mark; white space inside text is kept. E_FAIL
// when the text is refused by ParseXmlText or does not parse, the root is not "Skin" or it has no "guid"
// child; `why` (when given) then says which.
HRESULT ReplaceSkinGuid(const std::string& xml, const std::wstring& guid, std::string* out,
                        std::string* why = nullptr);
