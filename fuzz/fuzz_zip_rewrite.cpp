// Fuzz target: the rewrites of a ZIP package file, as --RESETID and WriteEntry do them. The input is the
// package. A rewrite that reports success must leave a package that reads back with the entries it had (the
// replaced one in place holding the new bytes, or last for WriteEntry's rewrite); a rewrite that fails must
// leave the file byte for byte as it was. When the package has a skin.xml, its identifier is renewed as
// --RESETID does, and the header reader must read the new identifier back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package/format/skin_header.h"
#include "package/format/skin_xml.h"
#include "package/storage/writeable_zip_parser.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_layout.h"
#include "package/storage/zip_rewrite.h"
#include "platform/win32/text.h"

namespace {

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuno-fuzz-rewrite-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The entries of the package file now, or none when it does not open.
bool Entries(const std::string& bytes, std::vector<zuno::ZipRewriteExpectation::Entry>* out,
             std::vector<uint8_t>* content = nullptr, size_t index = 0) {
    zuno::ZipReader reader;
    if (!reader.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return false;
    *out = zuno::DescribeEntries(reader);
    if (content) {
        uint64_t size = 0;
        if (index >= reader.Count() || FAILED(reader.Read(index, content, &size))) return false;
        content->resize(static_cast<size_t>(size));
    }
    return true;
}

// Replaces `name` with `data` one way or the other and checks the outcome against the package before.
void Rewrite(const uint8_t* input, size_t size, const std::string& name, const std::string& data,
             bool inPlace) {
    const std::filesystem::path path = Folder() / "p.qsk";
    WriteAll(path, input, size);
    const std::string before(reinterpret_cast<const char*>(input), size);
    std::vector<zuno::ZipRewriteExpectation::Entry> old;
    const bool opened = Entries(before, &old);
    std::wstring why;
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    const auto length = static_cast<DWORD>(data.size());
    const HRESULT hr = inPlace ? zuno::ReplaceZipEntryInPlace(path.wstring(), name, bytes, length, &why)
                               : zuno::ReplaceZipEntry(path.wstring(), name, bytes, length, &why);
    const std::string after = ReadAll(path);
    const char* how = inPlace ? "the in-place rewrite" : "the libzip rewrite";
    if (FAILED(hr)) {
        if (after != before)
            Fail(std::string(how) + " failed and changed the package: " + win32::WideToUtf8(why));
        return;
    }
    if (!opened) Fail(std::string(how) + " rewrote a package that does not open");
    // What the package must hold now.
    std::vector<zuno::ZipRewriteExpectation::Entry> want;
    size_t replaced = SIZE_MAX;
    for (size_t i = 0; i < old.size(); ++i) {
        const bool match = win32::EqualsNoCaseAscii(std::string_view(old[i].name), std::string_view(name));
        if (match && inPlace) replaced = i;
        if (!match || inPlace) want.push_back(old[i]);
    }
    if (!inPlace) {
        want.push_back({name, 0, 0});
        replaced = want.size() - 1;
    }
    if (replaced == SIZE_MAX) Fail(std::string(how) + " succeeded without the entry");
    std::vector<zuno::ZipRewriteExpectation::Entry> now;
    std::vector<uint8_t> content;
    if (!Entries(after, &now, &content, replaced))
        Fail(std::string(how) + " wrote a package that does not read back");
    if (now.size() != want.size()) Fail(std::string(how) + " changed the number of entries");
    for (size_t i = 0; i < now.size(); ++i) {
        if (i == replaced) continue;
        if (now[i].name != want[i].name || now[i].size != want[i].size || now[i].crc != want[i].crc)
            Fail(std::string(how) + " changed entry " + std::to_string(i + 1));
    }
    if (std::string(content.begin(), content.end()) != data) Fail(std::string(how) + " wrote other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuno::ZipReader reader;
    std::string name = "skin.xml";
    std::string xml;
    if (reader.Open(data, size)) {
        const int64_t skin = reader.Find("skin.xml");
        if (skin >= 0) {
            std::vector<uint8_t> bytes;
            uint64_t length = 0;
            if (SUCCEEDED(reader.Read(static_cast<size_t>(skin), &bytes, &length)))
                xml.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(length));
        } else if (reader.Count() > 0) {
            name = reader.Name(0);
        }
    }
    // The identifier renewal: the new skin.xml must give the header reader the new identifier.
    std::string printed = "<Skin><guid value=\"FUZZ\"/></Skin>";
    if (!xml.empty() && SUCCEEDED(ReplaceSkinGuid(xml, L"ABCDEFGH", &printed))) {
        SkinUtility::CSkinHeaderReader header;
        if (!header.Parse(reinterpret_cast<const uint8_t*>(printed.data()), printed.size()) ||
            header.guid != L"ABCDEFGH") {
            Fail("the renewed skin.xml does not read back with its identifier");
        }
    }
    if (name.empty()) return 0;
    Rewrite(data, size, name, printed, true);
    Rewrite(data, size, name, printed, false);
    return 0;
}
