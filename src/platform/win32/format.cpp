/*
 * Expands a printf-style wide format string into a std::wstring, one conversion at a time. Literal
 * text and %% are copied directly. For each conversion, the flags, width, precision and length are
 * parsed, and any '*' values are taken from the arguments in printf's order. Strings and
 * characters are converted and padded here; numbers get a rebuilt conversion with a normalized
 * length modifier and are passed to swprintf through AppendNumber. Conversions that are cut off or
 * unknown are copied as written.
 */
#include "platform/win32/format.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/text.h"

namespace win32 {

namespace {

// These are the length modifiers as parsed, including the Microsoft I64 and I32 forms.
enum class Length { None, Short, Char, Long, LongLong, Size, Intmax, Ptrdiff, LongDouble, I64, I32 };

void AppendPadded(std::wstring& out, std::wstring_view text, bool leftAlign, int width) {
    // Padding uses spaces only. No width (-1), or a width no larger than the text, adds nothing,
    // and the '0' flag is not applied here.
    const int pad = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
    if (!leftAlign) out.append(static_cast<size_t>(pad), L' ');
    out.append(text);
    if (leftAlign) out.append(static_cast<size_t>(pad), L' ');
}

// Formats one numeric conversion with the C library, given its conversion text with the length modifier
// already replaced by the one that matches `value`.
template <typename T>
void AppendNumber(std::wstring& out, const std::wstring& conversion, T value) {
    // If the output does not fit in 512 characters, swprintf returns a negative count and this
    // conversion adds nothing.
    wchar_t buf[512];
    const int n = std::swprintf(buf, sizeof(buf) / sizeof(buf[0]), conversion.c_str(), value);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
}

}  // namespace

std::wstring FormatWideV(const wchar_t* format, va_list args) {
    std::wstring out;
    if (format == nullptr) return out;
    va_list ap;
    // Working on a copy lets the list be consumed and then ended here with va_end.
    va_copy(ap, args);
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out.push_back(*p++);
            continue;
        }
        // `start` keeps the '%' so that a conversion which cannot be formatted can be copied
        // verbatim.
        const wchar_t* start = p++;
        if (*p == L'%') {
            out.push_back(L'%');
            ++p;
            continue;
        }
        std::wstring flags;
        while (*p && std::wcschr(L"-+ #0", *p)) flags.push_back(*p++);
        int width = -1;
        std::wstring widthText;
        if (*p == L'*') {
            // A '*' width is taken from the arguments before any '*' precision and before the
            // value, which is the order printf expects.
            width = va_arg(ap, int);
            widthText = std::to_wstring(width);
            ++p;
        } else {
            while (*p >= L'0' && *p <= L'9') widthText.push_back(*p++);
            if (!widthText.empty()) width = std::stoi(widthText);
        }
        int precision = -1;
        std::wstring precisionText;
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                precision = va_arg(ap, int);
                ++p;
            } else {
                std::wstring digits;
                while (*p >= L'0' && *p <= L'9') digits.push_back(*p++);
                // A '.' with no digits means a precision of 0, as in C.
                precision = digits.empty() ? 0 : std::stoi(digits);
            }
            precisionText = L"." + std::to_wstring(precision < 0 ? 0 : precision);
        }
        // At most one length modifier is read. I64 and I32 are matched by looking up to three
        // characters ahead, and the && chain stops at a terminator.
        Length len = Length::None;
        if (*p == L'h') {
            ++p;
            len = Length::Short;
            if (*p == L'h') ++p, len = Length::Char;
        } else if (*p == L'l') {
            ++p;
            len = Length::Long;
            if (*p == L'l') ++p, len = Length::LongLong;
        } else if (*p == L'L') {
            ++p, len = Length::LongDouble;
        } else if (*p == L'z') {
            ++p, len = Length::Size;
        } else if (*p == L'j') {
            ++p, len = Length::Intmax;
        } else if (*p == L't') {
            ++p, len = Length::Ptrdiff;
        } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            p += 3, len = Length::I64;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            p += 3, len = Length::I32;
        }
        const wchar_t conv = *p;
        // A format that ends inside a conversion is copied from its '%' and ends the output.
        if (conv == 0) {
            out.append(start);
            break;
        }
        ++p;
        const bool leftAlign = flags.find(L'-') != std::wstring::npos;
        // `base` keeps the flags, the width (with '*' already resolved to a number) and the
        // precision. It drops the length modifier so that each case can add the one matching the
        // argument it actually reads.
        const std::wstring base = L"%" + flags + (width >= 0 ? std::to_wstring(width) : L"") + precisionText;
        switch (conv) {
            case L's':
            case L'S': {
                // Wide format: %s is wide unless marked 'h'; %S is 8-bit unless marked 'l'.
                const bool wide = (conv == L's') ? (len != Length::Short) : (len == Length::Long);
                std::wstring text;
                if (wide) {
                    const wchar_t* s = va_arg(ap, const wchar_t*);
                    text = s ? std::wstring(s) : std::wstring(L"(null)");
                } else {
                    const char* s = va_arg(ap, const char*);
                    text = s ? Utf8ToWide(s) : std::wstring(L"(null)");
                }
                // Narrow text is decoded from UTF-8 before the precision is applied, so the
                // precision counts wide characters rather than bytes.
                if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(precision);
                AppendPadded(out, text, leftAlign, width);
                break;
            }
            case L'c':
            case L'C': {
                // The character arrives promoted to int, and both %c and %C treat it as a wide
                // character.
                const wchar_t c = static_cast<wchar_t>(va_arg(ap, int));
                AppendPadded(out, std::wstring_view(&c, 1), leftAlign, width);
                break;
            }
            case L'd':
            case L'i':
            case L'u':
            case L'x':
            case L'X':
            case L'o': {
                const bool isSigned = conv == L'd' || conv == L'i';
                // Every integer is widened and printed with "ll", so one conversion serves every
                // length. h and hh are emulated by the casts below: %hd of 70000 prints 4464, and
                // %hhu of 300 prints 44.
                const std::wstring conversion = base + L"ll" + conv;
                if (len == Length::LongLong || len == Length::I64 || len == Length::Intmax) {
                    if (isSigned) {
                        AppendNumber(out, conversion, static_cast<long long>(va_arg(ap, long long)));
                    } else {
                        AppendNumber(out, conversion,
                                     static_cast<unsigned long long>(va_arg(ap, unsigned long long)));
                    }
                } else if (len == Length::Long || len == Length::Size || len == Length::Ptrdiff) {
                    // The l, z and t lengths all read a long or unsigned long from the list.
                    if (isSigned) {
                        AppendNumber(out, conversion, static_cast<long long>(va_arg(ap, long)));
                    } else {
                        AppendNumber(out, conversion,
                                     static_cast<unsigned long long>(va_arg(ap, unsigned long)));
                    }
                } else {
                    // No length, I32, h and hh all read an int, because shorter types arrive
                    // promoted to int.
                    if (isSigned) {
                        long long v = va_arg(ap, int);
                        if (len == Length::Short) v = static_cast<short>(v);
                        if (len == Length::Char) v = static_cast<signed char>(v);
                        AppendNumber(out, conversion, v);
                    } else {
                        unsigned long long v = va_arg(ap, unsigned int);
                        if (len == Length::Short) v = static_cast<unsigned short>(v);
                        if (len == Length::Char) v = static_cast<unsigned char>(v);
                        AppendNumber(out, conversion, v);
                    }
                }
                break;
            }
            case L'f':
            case L'F':
            case L'e':
            case L'E':
            case L'g':
            case L'G':
            case L'a':
            case L'A': {
                const std::wstring conversion = base + conv;
                // An l on a floating conversion is dropped because float arguments already arrive
                // as double; only L reads a long double.
                if (len == Length::LongDouble) {
                    AppendNumber(out, base + L"L" + conv, va_arg(ap, long double));
                } else {
                    AppendNumber(out, conversion, va_arg(ap, double));
                }
                break;
            }
            case L'p': {
                AppendNumber(out, base + L"p", va_arg(ap, void*));
                break;
            }
            default:
                // Unknown conversion: keep it as written.
                out.append(start, p);
                break;
        }
    }
    va_end(ap);
    return out;
}

// Collects the variadic arguments and hands them to FormatWideV.
std::wstring FormatWide(const wchar_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::wstring s = FormatWideV(format, ap);
    va_end(ap);
    return s;
}

}  // namespace win32
