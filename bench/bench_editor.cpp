// The editor window under the offscreen platform: start-up to the first complete picture, and the
// skin-info panel's repaint after an edit, each next to plain Qt doing the same amount of widget work.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "editor/app_resources.h"
#include "editor/editor_style.h"
#include "editor/editor_view.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "platform/memory_policy.h"
#include "skin/skin.h"
#include "support/ratio_report.h"

using namespace editor;

namespace {

// Runs the event loop until `done` holds (start-up and refreshes are queued calls).
template <typename Done>
void RunUntil(Done done) {
    for (int i = 0; i < 10000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_EditorStart(benchmark::State& state) {
    for (auto _ : state) {
        CMainFrame frame;
        frame.resize(1200, 800);
        frame.show();
        RunUntil([&] { return frame.GetSkin() != nullptr; });
        QCoreApplication::processEvents();
        QPixmap shot = frame.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

// The same window without the skin: six form pages with the editor's controls in a tab widget beside a
// blank pane of the view's size.
void BM_PlainQtStart(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        auto* splitter = new QSplitter;
        splitter->addWidget(new QWidget);
        auto* tabs = new QTabWidget;
        for (int page = 0; page < 6; ++page) {
            auto* form = new QWidget;
            auto* layout = new QFormLayout(form);
            if (page == 0) {
                for (const char* label : {"名称", "版本", "作者", "邮箱", "Brimo帐号"}) {
                    layout->addRow(QString::fromUtf8(label), new QLineEdit(QStringLiteral("默认皮肤")));
                }
                layout->addRow(QStringLiteral("说明"),
                               new QPlainTextEdit(QStringLiteral("Brimo输入法默认皮肤")));
                layout->addRow(new QPushButton(QStringLiteral("发布")));
            }
            tabs->addTab(form, QStringLiteral("页%1").arg(page));
        }
        splitter->addWidget(tabs);
        window.setCentralWidget(splitter);
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        QPixmap shot = window.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

struct EditFixture {
    std::unique_ptr<CMainFrame> frame;
    QLineEdit* name = nullptr;
    QWidget* panel = nullptr;
};

EditFixture& Fixture() {
    static EditFixture f = [] {
        EditFixture e;
        e.frame = std::make_unique<CMainFrame>();
        e.frame->resize(1200, 800);
        e.frame->show();
        RunUntil([&] { return e.frame->GetSkin() != nullptr; });
        RunUntil([] { return false; });
        e.name = e.frame->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        e.panel = e.frame->View()->GetPanel(0);
        return e;
    }();
    return f;
}

void BM_SkinInfoEditRepaint(benchmark::State& state) {
    EditFixture& f = Fixture();
    int n = 0;
    for (auto _ : state) {
        f.name->setText(QStringLiteral("皮肤%1").arg(++n % 7));
        // The edit's queued steps: controls → model, model → controls, the panel's relayout.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QPixmap shot = f.panel->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

void BM_PlainGrab(benchmark::State& state) {
    QWidget plain;
    plain.resize(Fixture().panel->size());
    plain.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QPixmap shot = plain.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

BENCHMARK(BM_EditorStart)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainQtStart)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SkinInfoEditRepaint)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PlainGrab)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // A private temporary and configuration folder, so runs neither read nor leave settings or skins.
    QTemporaryDir root;
    qputenv("TMPDIR", root.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own memory policy, for the editor and for plain Qt alike.
    zuno::KeepPictureMemoryForReuse();
    QApplication app(argc, argv);
    ApplyEditorFont();
    ApplyEditorStyle();
    CMessagePump pump;
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter(benchsupport::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Fixture().frame.reset();
    // The start-up pair is printed for reading only: a window built in this process, where Qt and the fonts
    // are already up, says little about the start a user waits for (the start-up measure runs whole
    // processes under an X server for that).
    if (const auto ratio = reporter.Ratio("BM_EditorStart", "BM_PlainQtStart"))
        std::printf("editor window in this process: %.2f x a plain Qt window of the same controls\n", *ratio);
    reporter.PrintRatio("skininfo_edit_repaint_vs_grab", "BM_SkinInfoEditRepaint", "BM_PlainGrab",
                        "(a name edit through the page protocol and the skin-info panel's repaint, against a "
                        "plain grab of a widget of the panel's size)");
    return 0;
}
