/*
 * Checks each package named on the command line and reports every finding as compiler-like text
 * lines or as one JSON document. `RunCheckCommand` parses the arguments with `ParseCheckArguments`
 * and expands each "-" into the list read from standard input. It then runs
 * `skincheck::CheckPackage` on every package. In text mode each package's lines are printed and
 * flushed as soon as it is checked; in JSON mode all findings are kept and `FormatCheckJson`
 * writes them once at the end.
 */
#include "app/check_mode.h"

#include "app/batch_mode.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace {

// Put before every usage error written to standard error.
constexpr char kPrefix[] = "zuno-skin-editor: ";

// Element, message and fix texts become UTF-8, while entry names go through `WideToNativeBytes`
// like the package paths.
std::string Utf8(const std::wstring& text) { return win32::WideToUtf8(text); }

// Where a finding is: the package, its entry and line, as compilers name a file and a line.
std::string Place(const std::string& package, const skincheck::Finding& f) {
    std::string place = package;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a literal + a temporary string.
    if (!f.file.empty()) {
        place += '/';
        place += win32::WideToNativeBytes(f.file);
    }
    if (f.line > 0) {
        place += ':';
        place += std::to_string(f.line);
    }
    return place;
}

void AppendJsonString(std::string& out, const std::string& text) {
    out.push_back('"');
    // Unsigned, so bytes from 0x80 up compare as large values and are copied, instead of being
    // taken for control bytes by the `c < 0x20` test.
    for (const unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

}  // namespace

// The request is reset first, so nothing from an earlier parse survives. Parsing stops at the
// first bad option.
bool ParseCheckArguments(const std::vector<std::string>& args, CheckRequest* request, std::string* why) {
    *request = CheckRequest{};
    bool positionalOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Empty arguments and a lone "-" count as packages, never as options.
        if (positionalOnly || a.empty() || a[0] != '-' || a == "-") {
            request->packages.push_back(a);
            continue;
        }
        if (a == "--") {
            positionalOnly = true;
            continue;
        }
        // `rfind(..., 0) == 0` is a prefix test, so "--format=json" reaches this branch and
        // "--formatx" does not.
        if (a == "--format" || a.rfind("--format=", 0) == 0) {
            std::string value;
            if (a == "--format") {
                if (i + 1 >= args.size()) {
                    *why = "--format needs a value: text or json";
                    return false;
                }
                value = args[++i];
            } else {
                // Skips the 9 characters of "--format=", so "--format=json" gives "json";
                // "--format=" gives an empty value, which is then refused.
                value = a.substr(sizeof("--format=") - 1);
            }
            if (value != "text" && value != "json") {
                *why = "--format takes text or json, not \"" + value + "\"";
                return false;
            }
            // A later --format overrides an earlier one.
            request->json = value == "json";
            continue;
        }
        *why = "unknown option \"" + a + "\" for --check";
        return false;
    }
    // A "-" counts as a package here even though the list it reads may turn out empty.
    if (request->packages.empty()) {
        *why = "no package given (list them after --check, or \"-\" to read them from standard input)";
        return false;
    }
    return true;
}

// E.g. "a.qsk/skin.ini:12: error[CODE]: ELEMENT: MESSAGE", with the element part only when the
// finding names one.
std::string FormatCheckText(const std::string& package, const std::vector<skincheck::Finding>& findings) {
    std::string out;
    for (const skincheck::Finding& f : findings) {
        out += Place(package, f) + ": " + skincheck::SeverityName(f.severity) + "[" + f.code + "]: ";
        if (!f.element.empty()) out += Utf8(f.element) + ": ";
        out += Utf8(f.message);
        // A finding's fix follows the message inside full-width parentheses.
        if (!f.fix.empty()) out += "（修复：" + Utf8(f.fix) + "）";
        out += "\n";
    }
    return out;
}

std::string FormatCheckJson(const std::vector<std::string>& packages,
                            const std::vector<std::vector<skincheck::Finding>>& findings) {
    std::string out = "{\"packages\": [";
    // Stops at the shorter of the two lists, so a package without a findings entry is left out.
    for (size_t p = 0; p < packages.size() && p < findings.size(); ++p) {
        int counts[3] = {0, 0, 0};
        // The severity's value indexes the counts: 0 errors, 1 warnings, 2 notes, as written
        // below.
        for (const skincheck::Finding& f : findings[p]) ++counts[static_cast<int>(f.severity)];
        // Every entry after the first is preceded by a comma, and each entry starts on its own
        // indented line.
        out += p ? ",\n  {" : "\n  {";
        out += "\"package\": ";
        AppendJsonString(out, packages[p]);
        out += ", \"errors\": " + std::to_string(counts[0]) + ", \"warnings\": " + std::to_string(counts[1]) +
               ", \"notes\": " + std::to_string(counts[2]) + ", \"findings\": [";
        for (size_t i = 0; i < findings[p].size(); ++i) {
            const skincheck::Finding& f = findings[p][i];
            out += i ? ",\n    {" : "\n    {";
            out += "\"severity\": ";
            AppendJsonString(out, skincheck::SeverityName(f.severity));
            out += ", \"code\": ";
            AppendJsonString(out, f.code);
            out += ", \"file\": ";
            AppendJsonString(out, win32::WideToNativeBytes(f.file));
            out += ", \"element\": ";
            AppendJsonString(out, Utf8(f.element));
            out += ", \"line\": " + std::to_string(f.line) + ", \"message\": ";
            AppendJsonString(out, Utf8(f.message));
            out += ", \"fix\": ";
            AppendJsonString(out, Utf8(f.fix));
            out += "}";
        }
        // A package with no findings closes as "[]}" on the same line.
        out += findings[p].empty() ? "]}" : "\n  ]}";
    }
    // No packages gives {"packages": []} followed by a line break.
    out += packages.empty() ? "]}\n" : "\n]}\n";
    return out;
}

int RunCheckCommand(const std::vector<std::string>& args) {
    CheckRequest request;
    std::string why;
    if (!ParseCheckArguments(args, &request, &why)) {
        std::fprintf(stderr, "%s%s (see --help)\n", kPrefix, why.c_str());
        return 2;
    }
    std::vector<std::string> packages;
    for (const std::string& p : request.packages) {
        if (p == "-") {
            // The list from standard input takes the place of the "-", keeping the order of the
            // other packages.
            for (std::string& listed : ReadPackageList(stdin)) packages.push_back(std::move(listed));
        } else {
            packages.push_back(p);
        }
    }
    bool error = false;
    std::vector<std::vector<skincheck::Finding>> all;
    for (const std::string& package : packages) {
        std::vector<skincheck::Finding> findings = skincheck::CheckPackage(win32::NativeToWide(package));
        // Once any package has an error the result is 1, but every remaining package is still
        // checked.
        error = error || skincheck::HasError(findings);
        if (request.json) {
            all.push_back(std::move(findings));
        } else {
            // Each package's lines as soon as it is checked.
            std::fputs(FormatCheckText(package, findings).c_str(), stdout);
            std::fflush(stdout);
        }
    }
    if (request.json) std::fputs(FormatCheckJson(packages, all).c_str(), stdout);
    // A failed write of standard output also gives 1, even when no package has an error.
    if (std::fflush(stdout) != 0) return 1;
    return error ? 1 : 0;
}
