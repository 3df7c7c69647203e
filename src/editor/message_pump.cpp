#include "editor/message_pump.h"

#include <QPointer>

#include "platform/win32/kernel.h"
#include "platform/win32/user32.h"

namespace editor {

namespace {
// A loop that stays "ready" without dispatching anything (a quit request left in the queue) must not
// spin the processor.
constexpr int kIdleBackoffMs = 10;
}  // namespace

CMessagePump::CMessagePump(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CMessagePump::Pump);
    // The hook may run on any thread; it only asks the Qt loop of this object's thread to pump soon.
    QPointer<CMessagePump> self(this);
    win32::SetMessageWakeupHook([self] {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && !self->pumping_) self->Schedule();
            },
            Qt::QueuedConnection);
    });
    Schedule();
}

CMessagePump::~CMessagePump() { win32::SetMessageWakeupHook({}); }

void CMessagePump::Pump() {
    pumping_ = true;
    const int dispatched = win32::RunMessageLoopUntilIdle();
    pumping_ = false;
    const DWORD next = win32::NextMessageDeadline();
    if (next == 0 && dispatched == 0) {
        timer_.start(kIdleBackoffMs);
        return;
    }
    Schedule();
}

void CMessagePump::Schedule() {
    const DWORD next = win32::NextMessageDeadline();
    if (next == INFINITE) {
        timer_.stop();
        return;
    }
    const int ms = static_cast<int>(std::min<DWORD>(next, 60000));
    if (!timer_.isActive() || timer_.remainingTime() > ms) timer_.start(ms);
}

}  // namespace editor
