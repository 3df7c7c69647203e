/*
 * Reads the export options and hands them to the skin-info export. ScanIntegers turns the S and T
 * texts into integers much as "%d" would. RunExportMode passes the target D, the type and the two
 * sizes to ExportSkinInfo, prints its warning on standard error and returns its error through
 * `why`.
 */
#include "app/export_mode.h"

#include <climits>
#include <cstdio>
#include <cwctype>

#include "platform/win32/file.h"
#include "platform/win32/text.h"
#include "skin/skin_export.h"

int ScanIntegers(std::wstring_view text, wchar_t separator, int* values, int count) {
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != separator) return i;
            ++pos;
        }
        while (pos < text.size() && std::iswspace(text[pos])) ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
        if (pos >= text.size() || text[pos] < L'0' || text[pos] > L'9') return i;
        long long v = 0;
        for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
            // Digits stop adding up once v passes INT_MAX, so a long run of digits cannot overflow
            // long long; the clamp below then holds it at INT_MAX, or at INT_MIN when negative.
            if (v <= INT_MAX) v = v * 10 + (text[pos] - L'0');
        }
        if (negative) v = -v;
        values[i] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    }
    return count;
}

bool RunExportMode(const CommandLineOptions& options, const std::wstring& path, std::wstring* why,
                   zuno::OutputFileSet* outputs) {
    const std::wstring target = options.GetOption(L"D");
    int size[2] = {0, 0};
    int type = 0;
    // The counts are ignored, so a value not read keeps its 0: S = "640" reads one value, giving
    // width 640 and height 0.
    ScanIntegers(options.GetOption(L"S").substr(0, 63), L',', size, 2);
    ScanIntegers(options.GetOption(L"T").substr(0, 63), L',', &type, 1);
    ExportReport report;
    const int done = ExportSkinInfo(type, path, target, size[0], size[1], &report, outputs);
    if (!report.warning.empty())
        std::fprintf(stderr, "zuno-skin-editor: warning: %s\n",
                     win32::WideToNativeBytes(report.warning).c_str());
    if (done == 1) return true;
    *why = report.error.empty() ? L"the export of " + path + L" failed" : report.error;
    return false;
}
