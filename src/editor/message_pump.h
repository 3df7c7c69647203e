// Runs the Windows stand-in's message loop of the user-interface thread from the Qt event loop, so that
// framework timers (the timer service's clock, preview animations) and posted framework messages are
// handled while the editor is idle, on the one thread that owns both.
#pragma once

#include <QObject>
#include <QTimer>

namespace editor {

class CMessagePump : public QObject {
    Q_OBJECT
public:
    explicit CMessagePump(QObject* parent = nullptr);
    ~CMessagePump() override;
    CMessagePump(const CMessagePump&) = delete;
    CMessagePump& operator=(const CMessagePump&) = delete;

    // Dispatches what is ready now and re-arms the timer for the next deadline.
    void Pump();

private:
    void Schedule();

    QTimer timer_;
    bool pumping_ = false;
};

}  // namespace editor
