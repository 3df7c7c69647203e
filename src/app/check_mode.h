// The skin check from the command line: every finding of each package as one compiler-like line
// ("PACKAGE/ENTRY:LINE: error[CODE]: ELEMENT: MESSAGE") or as one JSON document.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "skin/skin_check.h"

struct CheckRequest {
    bool json = false;
    std::vector<std::string> packages;  // native bytes; a lone "-" reads them from standard input
};

// Reads the arguments after "--check" (native bytes): packages, "--format text|json" (or
// "--format=json"), "--" making the rest packages. False with `why` on bad usage.
bool ParseCheckArguments(const std::vector<std::string>& args, CheckRequest* request, std::string* why);

// The compiler-like lines of one package's findings, each ending in a line break.
std::string FormatCheckText(const std::string& package, const std::vector<skincheck::Finding>& findings);

// The JSON document for the packages checked, in order: {"packages": [{"package", "errors", "warnings",
// "notes", "findings": [{"severity", "code", "file", "element", "line", "message", "fix"}]}]}.
std::string FormatCheckJson(const std::vector<std::string>& packages,
                            const std::vector<std::vector<skincheck::Finding>>& findings);

// The check command from the arguments after "--check": 0 when no package has an error, 1 when any has,
// 2 on bad usage.
int RunCheckCommand(const std::vector<std::string>& args);
