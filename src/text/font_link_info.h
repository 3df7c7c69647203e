// The text engine's font-link lists (per face, the faces tried for characters it lacks) and face-name
// substitutes. Windows keeps both in the registry; here the lists come from fontconfig's fallback order
// for the face, followed by the faces for characters outside the basic plane when they resolve.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32/types.h"

class CFontLinkInfo {
public:
    void Init();
    // The link list of a face (English family name), made on first use.
    const std::vector<std::wstring>& Get(const std::wstring& face, BYTE charSet);

private:
    std::map<std::pair<std::wstring, BYTE>, std::vector<std::wstring>> lists_;
};

class CFontSubstitutesInfo {
public:
    void Init();
    // The substitute of a face name, or the name itself.
    std::wstring Map(const std::wstring& face) const;

private:
    std::map<std::wstring, std::wstring> table_;
};
