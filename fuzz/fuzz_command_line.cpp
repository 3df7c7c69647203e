// Splits and parses command lines made of the fuzzer's bytes. Whatever they say, parsing never fails on
// tokens it was given, keys come out upper-cased, and splitting a line that joins tokens quoted the way the
// splitter reads them gives those tokens back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/win32/text.h"

namespace {

// The token quoted for SplitCommandLine: in double quotes, a quote written \".
std::wstring Quoted(const std::wstring& token) {
    std::wstring out = L"\"";
    for (wchar_t c : token) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = win32::Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::wstring> tokens = SplitCommandLine(text);
    tokens.insert(tokens.begin(), L"zuno-skin-editor");
    CommandLineOptions options;
    if (!ParseCommandLineOptions(tokens, &options)) std::abort();
    for (const auto& [key, value] : options.Options()) {
        for (wchar_t c : key) {
            if (c >= L'a' && c <= L'z') std::abort();  // keys are upper-cased
        }
        (void)value;
    }
    // Tokens without a backslash survive quoting and splitting unchanged.
    std::vector<std::wstring> plain;
    std::wstring line;
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i].find(L'\\') != std::wstring::npos) continue;
        plain.push_back(tokens[i]);
        line += (line.empty() ? L"" : L" ") + Quoted(tokens[i]);
    }
    if (SplitCommandLine(line) != plain) std::abort();
    return 0;
}
