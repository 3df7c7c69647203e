/*
 * Turns the headless run's command line into options. `SplitCommandLine` cuts one text into
 * tokens. `ParseCommandLineOptions` reads the tokens into keyed options and positional arguments
 * in a `CommandLineOptions`, upper-casing keys so lookups by "E", "D", "S" and the other keys
 * ignore case.
 */
#include "app/command_line.h"

#include "platform/win32/text.h"

std::wstring CommandLineOptions::GetOption(const std::wstring& key) const {
    auto it = options_.find(key);
    // An absent key gives the empty string; only `HasOption` tells it apart from a key given with
    // an empty value, as "--Q=" gives.
    return it == options_.end() ? std::wstring() : it->second;
}

bool CommandLineOptions::HasOption(const std::wstring& key) const { return options_.count(key) != 0; }

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
}  // namespace

// `a "b c" d` gives a, b c and d; `"" x` gives an empty token and x.
std::vector<std::wstring> SplitCommandLine(const std::wstring& text) {
    std::vector<std::wstring> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        std::wstring token;
        bool quoted = false;
        while (i < n) {
            const wchar_t c = text[i];
            // A backslash is special only before a quote, so `a\b` keeps its backslash.
            if (c == L'\\' && i + 1 < n && text[i + 1] == L'"') {
                token.push_back(L'"');
                i += 2;
            } else if (c == L'"') {
                quoted = !quoted;
                ++i;
            } else if (!quoted && IsBlank(c)) {
                while (i < n && IsBlank(text[i])) ++i;
                break;
            } else {
                token.push_back(c);
                ++i;
            }
        }
        // Pushed even when empty, which is how `""` yields an empty token.
        tokens.push_back(token);
    }
    return tokens;
}

bool ParseCommandLineOptions(int count, const wchar_t* const* tokens, CommandLineOptions* options) {
    // Every pointer is checked before any option is set, so a false result leaves `options`
    // unchanged.
    if (tokens == nullptr || options == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        if (tokens[i] == nullptr) return false;
    }
    // An empty token's first character is the terminator, not a dash, so an empty next token can
    // still be taken as a value.
    auto startsWithDash = [&](int k) { return k < count && tokens[k][0] == L'-'; };
    bool positionalOnly = false;
    for (int i = 1; i < count; ++i) {
        const std::wstring token = tokens[i];
        if (positionalOnly || token.empty() || token[0] != L'-') {
            options->AddPositional(token);
            continue;
        }
        if (token == L"--") {
            positionalOnly = true;
            continue;
        }
        // "--d=out/x.png" sets D to "out/x.png", and "--Q=" sets Q to empty.
        if (token.size() > 2 && token[1] == L'-') {
            const size_t eq = token.find(L'=');
            if (eq != std::wstring::npos) {
                options->SetOption(win32::ToUpperAscii(token.substr(2, eq - 2)), token.substr(eq + 1));
            } else if (i + 1 < count && !startsWithDash(i + 1)) {
                options->SetOption(win32::ToUpperAscii(token.substr(2)), tokens[++i]);
            } else {
                options->SetOption(win32::ToUpperAscii(token.substr(2)), L"");
            }
            continue;
        }
        // Dropped: it becomes neither an option nor a positional argument.
        if (token.size() == 1) continue;  // a lone "-"
        // A cluster: one key per character; only the last may take the next token as its value.
        for (size_t k = 1; k < token.size(); ++k) {
            const std::wstring key = win32::ToUpperAscii(std::wstring(1, token[k]));
            // "-QE pkg" gives Q empty and E "pkg".
            if (k + 1 == token.size() && i + 1 < count && !startsWithDash(i + 1)) {
                options->SetOption(key, tokens[++i]);
            } else {
                options->SetOption(key, L"");
            }
        }
    }
    // Values that are not paths are matched without regard to case, as the keys are.
    for (const wchar_t* key : {L"S", L"T", L"RESETID"}) {
        // "-S small" ends as S "SMALL"; the E and D paths keep their case.
        if (options->HasOption(key)) options->SetOption(key, win32::ToUpperAscii(options->GetOption(key)));
    }
    return true;
}

// The pointers borrow the strings of `tokens`, which stay alive for the whole call.
bool ParseCommandLineOptions(const std::vector<std::wstring>& tokens, CommandLineOptions* options) {
    std::vector<const wchar_t*> pointers;
    pointers.reserve(tokens.size());
    for (const auto& t : tokens) pointers.push_back(t.c_str());
    return ParseCommandLineOptions(static_cast<int>(pointers.size()), pointers.data(), options);
}
