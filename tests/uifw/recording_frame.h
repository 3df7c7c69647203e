// A frame for tests that records what reaches its handlers and its repaint hook.
#pragma once

#include <string>
#include <vector>

#include "uifw/frame.h"
#include "uifw/msg_arg.h"

namespace uifw_test {

struct Seen {
    std::wstring frame;  // name of the frame whose handler ran
    std::string phase;   // "pre" or "main"
    int id;
    std::wstring source;  // name of the message's source frame
};

class RecordingFrame : public uifw::CKXFrame {
public:
    explicit RecordingFrame(std::vector<Seen>* log = nullptr, const std::wstring& name = L"") : log_(log) {
        if (!name.empty()) SetName(name);
    }
    HRESULT OnMessage(uifw::CKXFrame* source, uifw::tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                      bool& continueFlag) override {
        if (log_) log_->push_back({Name(), "main", arg->id, source ? source->Name() : L""});
        if (stopAt == arg->id) continueFlag = false;
        const HRESULT hr = CKXFrame::OnMessage(source, arg, handled, result, continueFlag);
        return stopAt == arg->id ? stopResult : hr;
    }
    HRESULT OnPreMessage(uifw::CKXFrame* source, uifw::tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                         bool& continueFlag) override {
        if (log_) log_->push_back({Name(), "pre", arg->id, source ? source->Name() : L""});
        return CKXFrame::OnPreMessage(source, arg, handled, result, continueFlag);
    }
    HRESULT InvalidFrame(uifw::CKXFrame* frame) override {
        ++invalidations;
        return CKXFrame::InvalidFrame(frame);
    }
    HRESULT ToolTipInitial(uifw::CKXFrame*, POINT, const std::wstring& text) override {
        tooltip = text;
        return S_OK;
    }
    HRESULT ToolTipDestroy(uifw::CKXFrame*) override {
        tooltip.clear();
        ++tooltipDestroys;
        return S_OK;
    }

    int invalidations = 0;
    int tooltipDestroys = 0;
    std::wstring tooltip;
    int stopAt = -1;  // a message id whose handler clears the continue flag
    HRESULT stopResult = 7;

private:
    std::vector<Seen>* log_;
};

}  // namespace uifw_test
