// The page protocol (queued model ↔ controls steps, skin-modified notification, blocked refills), the
// property panel's reload, commit and tab change, and the pumping of the framework's message loop and
// timers from the Qt event loop.
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include "editor/container.h"
#include "editor/message_pump.h"
#include "editor/page.h"
#include "editor/panel_wnd.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "uifw/timer_service.h"

using namespace editor;

namespace {

class CFakeContainer : public IContainer {
public:
    CSkin* GetSkin() override { return nullptr; }
    void SetCurrentTab(int index) override { tabs.append(index); }
    void PostSkinModified() override { ++modified; }
    void SaveAs() override {}
    bool ShowCoordinates() const override { return false; }
    QList<int> tabs;
    int modified = 0;
};

// A page over one text "model" field, written the way the real pages are.
class CProbePage : public CPage {
public:
    CProbePage(QStringList* log, QString name) : log_(log), name_(std::move(name)) {
        edit_ = new QLineEdit(this);
        connect(edit_, &QLineEdit::textChanged, this, [this] {
            log_->append(QStringLiteral("changed"));
            PostSync(0);
        });
    }
    void Reload() override {
        log_->append(name_ + QStringLiteral(" reload"));
        PostReload();
    }
    void Commit() override { log_->append(name_ + QStringLiteral(" commit")); }
    void OnTabChanged() override { log_->append(name_ + QStringLiteral(" tab")); }
    QLineEdit* edit_;
    QString model;

protected:
    void OnSync(int what) override {
        log_->append(QStringLiteral("sync %1").arg(what));
        if (what == 0) {
            model = edit_->text();
            PostSync(1);
            NotifyModified();
            return;
        }
        const CFillGuard guard(this);
        edit_->setText(model.toUpper());
        PostPanelSync(1);
    }

private:
    QStringList* log_;
    QString name_;
};

class CProbePanel : public CPanelWnd {
public:
    explicit CProbePanel(QStringList* log) : log_(log) {}
    void StopPreview() override { log_->append(QStringLiteral("panel stop")); }

protected:
    void OnPageSync(int what) override {
        log_->append(QStringLiteral("panel sync %1").arg(what));
        CPanelWnd::OnPageSync(what);
    }
    void OnRelayout() override { log_->append(QStringLiteral("panel relayout")); }

private:
    QStringList* log_;
};

}  // namespace

class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void anEditRunsThroughTheQueuedSteps();
    void propertyPanelReloadsCommitsAndChangesTabs();
    void frameworkTimersRunInTheQtLoop();
    void drainingRunsChainsOfQueuedCalls();
    void reloadsWhileOneIsQueuedAreServedByIt();
};

void ProtocolTest::anEditRunsThroughTheQueuedSteps() {
    QStringList log;
    CFakeContainer container;
    CProbePage page(&log, QStringLiteral("p"));
    CProbePanel panel(&log);
    page.SetContainer(&container);
    page.SetPanel(&panel);
    page.edit_->setText(QStringLiteral("ab"));
    // Nothing but the notification happens before the event loop runs.
    QCOMPARE(log, QStringList{QStringLiteral("changed")});
    QCOMPARE(container.modified, 0);
    QTRY_COMPARE(log.size(), 5);
    QCOMPARE(log, (QStringList{"changed", "sync 0", "sync 1", "panel sync 1", "panel relayout"}));
    QCOMPARE(page.model, QStringLiteral("ab"));
    QCOMPARE(container.modified, 1);
    // The refill wrote "AB" without a change notification, so nothing loops.
    QCOMPARE(page.edit_->text(), QStringLiteral("AB"));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(log.size(), 5);
    QVERIFY(!page.edit_->signalsBlocked());
}

void ProtocolTest::propertyPanelReloadsCommitsAndChangesTabs() {
    QStringList log;
    CFakeContainer container;
    std::array<CPage*, CViewRight::kPageCount> pages{};
    for (int i = 0; i < CViewRight::kPageCount; ++i) pages[i] = new CProbePage(&log, QString::number(i));
    CViewRight right(&container, pages);
    QCOMPARE(log.mid(0, 6),
             (QStringList{"0 reload", "1 reload", "2 reload", "3 reload", "4 reload", "5 reload"}));
    for (int i = 0; i < 6; ++i) QCOMPARE(right.Tabs()->tabText(i), CViewRight::TabLabel(i));
    QCOMPARE(right.Tabs()->tabText(3), QStringLiteral("横排窗口"));
    QTRY_COMPARE(log.count(QStringLiteral("sync 1")), 6);
    log.clear();
    right.CommitAllPages();
    QCOMPARE(log, (QStringList{"0 commit", "1 commit", "2 commit", "3 commit", "4 commit", "5 commit"}));

    CProbePanel info(&log);
    CProbePanel rectify(&log);
    right.SetPagePanel(0, &info);
    right.SetPagePanel(5, &rectify);
    right.SetPagePanel(6, &info);  // ignored
    QCOMPARE(right.Page(0)->Panel(), &info);
    log.clear();
    right.Tabs()->setCurrentIndex(2);
    // Every page hears of the change first; the info panel stops at once, the quality-check one queued.
    QCOMPARE(log.mid(0, 7),
             (QStringList{"0 tab", "1 tab", "2 tab", "3 tab", "4 tab", "5 tab", "panel stop"}));
    QCOMPARE(container.tabs, QList<int>{2});
    QTRY_COMPARE(log.count(QStringLiteral("panel stop")), 2);
    log.clear();
    right.Tabs()->setCurrentIndex(5);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(log.count(QStringLiteral("panel stop")), 1);  // the info panel only
    QCOMPARE(container.tabs, (QList<int>{2, 5}));
    QCOMPARE(CViewRight::HintForTab(4), QStringLiteral("可以通过取消勾选来隐藏Logo"));
    QCOMPARE(CViewRight::HintForTab(5), QStringLiteral("就绪"));
}

void ProtocolTest::frameworkTimersRunInTheQtLoop() {
    CMessagePump pump;
    int ticks = 0;
    uifw::CTimerHooker hooker;
    QCOMPARE(hooker.Bind([&ticks](UINT id) { ticks += id == 7; }), S_OK);
    QCOMPARE(hooker.StartTimer(7, 20, false), S_OK);
    // The framework's clock runs on the stand-in's timers, which only the pump drives here.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
    hooker.StopTimer(7);
    const int stopped = ticks;
    // Another timer of the same period ticks three times: the stopped one would have ticked with it.
    QVERIFY(editortest::WaitForFrameworkTicks(3, 20));
    QCOMPARE(ticks, stopped);
}

// The tests' "nothing more happens" checks rest on the drain: a queued call that queues the next one runs
// to the end of the chain, a repaint it asks for included; a chain that never ends is reported.
void ProtocolTest::drainingRunsChainsOfQueuedCalls() {
    QWidget widget;
    widget.resize(40, 40);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QVERIFY(editortest::DrainPostedEvents());
    editortest::CPaintRecorder recorder;
    widget.installEventFilter(&recorder);
    int steps = 0;
    std::function<void()> step = [&] {
        if (++steps < 50) {
            QMetaObject::invokeMethod(&widget, step, Qt::QueuedConnection);
        } else {
            widget.update(0, 0, 10, 10);
        }
    };
    QMetaObject::invokeMethod(&widget, step, Qt::QueuedConnection);
    QCOMPARE(steps, 0);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(steps, 50);
    QVERIFY(recorder.painted.contains(QRect(0, 0, 10, 10)));

    bool stop = false;
    std::function<void()> endless = [&] {
        if (!stop) QMetaObject::invokeMethod(&widget, endless, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&widget, endless, Qt::QueuedConnection);
    QVERIFY(!editortest::DrainPostedEvents(20));
    stop = true;
    QVERIFY(editortest::DrainPostedEvents());
    widget.removeEventFilter(&recorder);
}

void ProtocolTest::reloadsWhileOneIsQueuedAreServedByIt() {
    QStringList log;
    CFakeContainer container;
    CProbePage page(&log, QStringLiteral("p"));
    page.SetContainer(&container);
    page.model = QStringLiteral("one");
    for (int i = 0; i < 3; ++i) page.Reload();
    // The queued reload reads the model when it runs, after every request: it refills once, with what the
    // model holds then.
    page.model = QStringLiteral("two");
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(log, (QStringList{"p reload", "p reload", "p reload", "sync 1"}));
    QCOMPARE(page.edit_->text(), QStringLiteral("TWO"));
    // A request after it ran is a reload of its own.
    log.clear();
    page.Reload();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(log, (QStringList{"p reload", "sync 1"}));
}

ZUNO_QTEST_MAIN(ProtocolTest)
#include "protocol_test.moc"
