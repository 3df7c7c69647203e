// The headless run's command line: splitting one text into tokens and parsing tokens into options.
#pragma once

#include <map>
#include <string>
#include <vector>

class CommandLineOptions {
public:
    // The value of `key`, or the empty string when the key is absent.
    std::wstring GetOption(const std::wstring& key) const;
    // Whether `key` was given, also with an empty value.
    bool HasOption(const std::wstring& key) const;

    void SetOption(const std::wstring& key, const std::wstring& value) { options_[key] = value; }
    void AddPositional(const std::wstring& value) { positional_.push_back(value); }
    const std::map<std::wstring, std::wstring>& Options() const { return options_; }
    const std::vector<std::wstring>& Positional() const { return positional_; }

private:
    std::map<std::wstring, std::wstring> options_;  // ordinal order; a later occurrence overwrites
    std::vector<std::wstring> positional_;
};

// Splits a command line held as one text: blanks separate tokens outside double quotes, a double quote
// toggles quoting and is dropped, \" is a literal quote, "" gives an empty token.
std::vector<std::wstring> SplitCommandLine(const std::wstring& text);

// Parses tokens from index 1 (index 0 is the program): -abc clusters, --KEY=value, --KEY value, a bare
// "--" making the rest positional. Keys are upper-cased, and so are the values of S, T and RESETID;
// other values (the paths of E and D) keep their case, since paths on Linux are case-sensitive.
// False only when the token array or one of its first `count` entries is missing.
bool ParseCommandLineOptions(int count, const wchar_t* const* tokens, CommandLineOptions* options);
bool ParseCommandLineOptions(const std::vector<std::wstring>& tokens, CommandLineOptions* options);
