// The calls the input method's logging library "kxxlog" exports, as this program uses them.
// Formats follow the Windows wide-printf conventions: "%s" is wide text, "%S" 8-bit (UTF-8) text.
#pragma once

#include <cstdarg>

#include "platform/win32/types.h"

// The library's controller, handed out by "GetLogController2".
struct ILogController {
    virtual HRESULT Initialize(const wchar_t* configFolder, int param1, int param2) = 0;
    virtual HRESULT SetOutput(const wchar_t* outputName, int outputNumber, const wchar_t* settings) = 0;

protected:
    ~ILogController() = default;
};

extern "C" {
using PFN_XLogV = void (*)(int level, const wchar_t* category, const wchar_t* format, va_list args);
using PFN_XLogAddIndent = void (*)(int delta);
using PFN_GetLogController2 = HRESULT (*)(ILogController** controller);
}

// The library's "GetLogController2", binding the library first (always trying, whatever the retry
// interval); null while it cannot be loaded.
PFN_GetLogController2 LogControllerEntry();
