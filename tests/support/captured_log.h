// Collects what the logging facade writes to the debugger output while it lives.
#pragma once

#include <string>

#include "platform/win32/kernel.h"

namespace testsupport {

class CapturedLog {
public:
    CapturedLog() {
        previous_ = SetDebugOutputSink([this](const std::wstring& line) { text_ += line + L"\n"; });
    }
    ~CapturedLog() { SetDebugOutputSink(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    bool Contains(const std::wstring& s) const { return text_.find(s) != std::wstring::npos; }
    const std::wstring& Text() const { return text_; }

private:
    DebugOutputSink previous_;
    std::wstring text_;
};

}  // namespace testsupport
