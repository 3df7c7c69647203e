// Font-link lists from fontconfig; no substitutes table exists on this platform (fontconfig's own aliases
// do that work when a face is resolved).
#include "text/font_link_info.h"

#include <algorithm>
#include <cstring>

#include "platform/log/log.h"
#include "platform/win32/gdi.h"

namespace {

// Faces beyond this many in fontconfig's order cover nothing the first ones lack in practice; a short
// list keeps the per-character search cheap.
constexpr size_t kLinkedFaces = 8;

bool Resolves(const std::wstring& face) {
    LOGFONTW log;
    log.lfHeight = -16;
    log.lfWeight = FW_NORMAL;
    std::wcsncpy(log.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&log);
    const bool installed = win32::gdi::GetFontFile(font, nullptr, nullptr);
    DeleteObject(font);
    return installed;
}

}  // namespace

void CFontLinkInfo::Init() {
    TraceScope trace(L"CFontLinkInfo::Init");
    lists_.clear();
}

const std::vector<std::wstring>& CFontLinkInfo::Get(const std::wstring& face, BYTE charSet) {
    const auto key = std::make_pair(face, charSet);
    auto it = lists_.find(key);
    if (it != lists_.end()) return it->second;
    std::vector<std::wstring> list = win32::gdi::FallbackFamilies(face, charSet, kLinkedFaces);
    for (const wchar_t* extB : {L"SimSun-ExtB", L"PMingLiU-ExtB", L"MingLiU_HKSCS-ExtB", L"MingLiU-ExtB"}) {
        if (std::find(list.begin(), list.end(), extB) == list.end() && Resolves(extB)) list.push_back(extB);
    }
    return lists_.emplace(key, std::move(list)).first->second;
}

void CFontSubstitutesInfo::Init() {
    TraceScope trace(L"CFontSubstitutesInfo::Init");
    table_.clear();
}

std::wstring CFontSubstitutesInfo::Map(const std::wstring& face) const {
    auto it = table_.find(face);
    return it == table_.end() ? face : it->second;
}
