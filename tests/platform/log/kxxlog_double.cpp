// A stand-in for the input method's logging library that records every call it receives.
#include "kxxlog_double.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>

#include "platform/log/kxxlog_abi.h"

namespace {
// Every recording function takes this lock before touching g_records or g_indent.
std::mutex g_mutex;
std::vector<KxxlogRecord> g_records;
int g_indent = 0;

// Turns the Windows wide-format conventions (%s wide, %S narrow) into the C library's.
std::wstring ToCFormat(const wchar_t* f) {
    std::wstring out;
    for (const wchar_t* p = f; *p; ++p) {
        out.push_back(*p);
        if (*p != L'%') continue;
        ++p;
        while (*p && std::wcschr(L"-+ #0123456789.", *p)) out.push_back(*p++);
        // The wide C formatter needs %ls for a wchar_t string.
        if (*p == L's') {
            out += L"ls";
        } else if (*p == L'S') {
            out += L"s";
        } else if (*p) {
            out.push_back(*p);
        } else {
            // A format ending in a lone % stops here, so the loop does not step past the
            // terminator.
            break;
        }
    }
    return out;
}

struct Controller final : ILogController {
    HRESULT Initialize(const wchar_t* folder, int a, int b) override {
        std::lock_guard<std::mutex> lock(g_mutex);
        KxxlogRecord r;
        r.kind = "init";
        r.text = folder ? folder : L"";
        r.arg1 = a;
        r.arg2 = b;
        g_records.push_back(r);
        return S_OK;
    }
    HRESULT SetOutput(const wchar_t* name, int number, const wchar_t* settings) override {
        std::lock_guard<std::mutex> lock(g_mutex);
        KxxlogRecord r;
        r.kind = "output";
        r.name = name ? name : L"";
        r.level = number;
        r.text = settings ? settings : L"";
        g_records.push_back(r);
        return S_OK;
    }
};
Controller g_controller;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void XLogV(int level, const wchar_t* category, const wchar_t* format,
                                                  va_list args) {
    wchar_t buf[4096];
    // Formatting uses a copy of args so the caller's va_list is left unconsumed. It runs before
    // the lock is taken.
    const std::wstring cformat = ToCFormat(format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vswprintf(buf, 4096, cformat.c_str(), copy);
    va_end(copy);
    std::lock_guard<std::mutex> lock(g_mutex);
    KxxlogRecord r;
    r.kind = "log";
    r.level = level;
    r.category = category ? category : L"";
    r.format = format ? format : L"";
    // vswprintf returns a negative count when formatting fails or the line does not fit in 4096
    // wide chars, and then the record holds a marker instead.
    r.text = n >= 0 ? std::wstring(buf, static_cast<size_t>(n)) : L"<format failed>";
    g_records.push_back(r);
}

__attribute__((visibility("default"))) void XLogAddIndent(int delta) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The running total is kept for KxxlogDoubleIndent, and each delta is also recorded.
    g_indent += delta;
    KxxlogRecord r;
    r.kind = "indent";
    r.level = delta;
    g_records.push_back(r);
}

// Every caller gets the same static controller, and a null out returns E_INVALIDARG.
__attribute__((visibility("default"))) HRESULT GetLogController2(ILogController** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = &g_controller;
    return S_OK;
}

// Returns the live vector itself, which the tests look up by name through dlsym.
__attribute__((visibility("default"))) std::vector<KxxlogRecord>* KxxlogDoubleRecords() { return &g_records; }
__attribute__((visibility("default"))) int KxxlogDoubleIndent() { return g_indent; }
}
