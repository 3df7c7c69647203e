#include "editor/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>

#include "editor/app_resources.h"
#include "editor/dialog_provider.h"
#include "editor/editor_view.h"
#include "editor/page.h"
#include "editor/skin_info_page.h"
#include "editor/view_right.h"
#include "imaging/png_writer.h"
#include "package/format/skin_header.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"
#include "skin/preview_export.h"
#include "skin/skin.h"

namespace editor {

namespace {

std::wstring ToWide(const QString& text) { return text.toStdWString(); }
QString FromWide(const std::wstring& text) { return QString::fromStdWString(text); }
// Paths the skin model hands out may use backslashes between their parts, as the Windows code did.
QString PathFromWide(const std::wstring& path) {
    return QDir::fromNativeSeparators(FromWide(path)).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ErrorText(HRESULT hr) {
    return QStringLiteral("错误代码 0x%1").arg(static_cast<uint32_t>(hr), 8, 16, QLatin1Char('0')).toUpper();
}

// The settings of the editor: the recent files and the window geometry.
// A package name typed without an extension gets ".qsk".
QString WithPackageSuffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".qsk") : path;
}

}  // namespace

CMainFrame::CMainFrame(const QString& openPath, QWidget* parent)
    : QMainWindow(parent), skin_(std::make_unique<CSkin>()) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(WindowTitle() + QStringLiteral("[*]"));
    setMinimumSize(kMinWidth, kMinHeight);
    setAcceptDrops(true);

    tempFolder_ = GetTempPathW().substr(0, 259);
    if (tempFolder_.size() > 2 && tempFolder_.back() != L'\\' && tempFolder_.back() != L'/')
        tempFolder_ += L'\\';

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("hintLabel"));
    statusBar()->addWidget(hint_, 1);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("mainSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(kViewMargin - kPanelWidth);
    view_ = new CZUNOSkinEditorView(this, splitter_);
    view_->setMinimumWidth(300);
    std::array<CPage*, CViewRight::kPageCount> pages{};
    pages[0] = new CPage1;
    for (int i = 1; i < CViewRight::kPageCount; ++i) pages[i] = new CEmptyPage;
    right_ = new CViewRight(this, pages, splitter_);
    right_->setMinimumWidth(kPanelWidth);
    splitter_->addWidget(view_);
    splitter_->addWidget(right_);
    // The division is fixed: the bar does not follow the mouse.
    splitter_->handle(1)->setEnabled(false);
    splitter_->handle(1)->setCursor(Qt::ArrowCursor);
    for (int i = 0; i < CViewRight::kPageCount; ++i) right_->SetPagePanel(i, view_->GetPanel(i));
    splitter_->hide();
    setCentralWidget(splitter_);
    view_->ShowPanel(0);

    CreateMenus();
    SetCurrentTab(0);
    UpdateActions();

    QSettings settings = EditorSettings();
    if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) resize(1200, 800);

    // Start-up runs once the window and its panes exist, from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, openPath] {
            if (openPath.isEmpty() || !OpenPath(openPath)) New();
        },
        Qt::QueuedConnection);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&文件"));
    QAction* newAction = file->addAction(QStringLiteral("&新建"), this, &CMainFrame::New);
    newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    QAction* openAction = file->addAction(QStringLiteral("&打开..."), this, &CMainFrame::Open);
    openAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    saveAction_ = file->addAction(QStringLiteral("&保存"), this, &CMainFrame::Save);
    saveAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    saveAsAction_ = file->addAction(QStringLiteral("另存为..."), this, &CMainFrame::SaveAs);
    file->addSeparator();
    QAction* printAction = file->addAction(QStringLiteral("打印..."), this, &CMainFrame::Print);
    printAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    recentMenu_ = file->addMenu(QStringLiteral("最近打开的文件"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    file->addSeparator();
    file->addAction(QStringLiteral("退出"), this, &CMainFrame::Exit);
    for (QAction* a : file->actions()) a->setObjectName(a->text());

    QMenu* view = menuBar()->addMenu(QStringLiteral("&查看"));
    exportAction_ = view->addAction(QStringLiteral("导出预览图"), this, &CMainFrame::ExportPreview);
    coordinatesAction_ = view->addAction(QStringLiteral("预览图坐标显示"));
    coordinatesAction_->setCheckable(true);
    connect(coordinatesAction_, &QAction::toggled, this, [this](bool on) {
        showCoordinates_ = on;
        view_->update();
        if (QWidget* panel = view_->GetPanel(view_->CurrentPanel())) panel->update();
    });
    // Choosing the scale does nothing (the item is there, enabled, as the editor always had it).
    view->addAction(QStringLiteral("预览图缩放比例"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&帮助"));
    help->addAction(QStringLiteral("关于"), this, [this] { Dialogs().ShowAbout(this); });
    RebuildRecentMenu();
}

// A skin counts as open once it has its status bar model (made by every successful New or Open).
CSkin* CMainFrame::GetSkin() { return skin_ && skin_->GetStatusWin() ? skin_.get() : nullptr; }

void CMainFrame::SetCurrentTab(int index) {
    currentTab_ = index;
    hint_->setText(CViewRight::HintForTab(index));
    view_->ShowPanel(index);
}

QString CMainFrame::HintText() const { return hint_->text(); }

void CMainFrame::PostSkinModified() {
    QMetaObject::invokeMethod(
        this, [this] { SetModified(true); }, Qt::QueuedConnection);
}

void CMainFrame::SetModified(bool modified) {
    modified_ = modified;
    setWindowModified(modified);
}

void CMainFrame::UpdateActions() {
    const bool open = GetSkin() != nullptr;
    saveAction_->setEnabled(open);
    saveAsAction_->setEnabled(open);
    exportAction_->setEnabled(open);
}

void CMainFrame::ShowPanes() {
    panesShown_ = true;
    splitter_->show();
    LayoutPanes();
    UpdateActions();
    right_->ReloadAllPages();
    if (currentTab_ == 0) right_->Page(0)->setFocus();
    update();
}

void CMainFrame::New() {
    // Work on the open skin is not dropped silently.
    if (GetSkin() && modified_ && Dialogs().AskSaveChanges(this)) {
        Save();
        if (modified_) return;
    }
    documentPath_.clear();
    std::wstring path;
    skin_->NewFromDefault(tempFolder_, &path);
    if (!path.empty()) documentPath_ = PathFromWide(path);
    SetModified(false);
    ShowPanes();
}

void CMainFrame::Open() {
    const QString path = Dialogs().ChooseOpenFile(this, PackageFilter());
    if (path.isEmpty()) return;
    OpenWithPrompt(path);
}

bool CMainFrame::OpenWithPrompt(const QString& path) {
    if (GetSkin() && modified_ && Dialogs().AskSaveChanges(this)) Save();
    return OpenPath(path);
}

bool CMainFrame::OpenPath(const QString& path) {
    // The package is opened into a skin of its own first: when it does not open, the skin that was open
    // stays, with its work, and the user is told.
    auto fresh = std::make_unique<CSkin>();
    if (FAILED(fresh->Open(ToWide(path)))) {
        Dialogs().ShowMessage(this, QStringLiteral("文件打开失败"), QStringLiteral("错误"),
                              MessageIcon::Critical);
        return false;
    }
    skin_ = std::move(fresh);
    documentPath_ = path;
    SetModified(false);
    AddRecentFile(path);
    ShowPanes();
    return true;
}

void CMainFrame::Save() {
    if (documentPath_.isEmpty()) {
        SaveAs();
        return;
    }
    SaveTo(documentPath_);
}

void CMainFrame::SaveAs() {
    if (!GetSkin()) return;
    SkinInfo info;
    skin_->GetSkinInfo(&info);
    const QString chosen = Dialogs().ChooseSaveFile(this, PackageFilter(), FromWide(info.name));
    if (chosen.isEmpty()) return;
    SaveTo(WithPackageSuffix(chosen));
}

bool CMainFrame::SaveTo(const QString& path) {
    if (!GetSkin()) return false;
    right_->CommitAllPages();
    const HRESULT hr = skin_->Save(ToWide(path));
    if (FAILED(hr)) {
        // The work is still unsaved: say so, and keep the flag so that closing still asks.
        Dialogs().ShowMessage(this, QStringLiteral("皮肤保存失败：%1\n%2").arg(path, ErrorText(hr)),
                              QStringLiteral("错误"), MessageIcon::Critical);
        return false;
    }
    documentPath_ = path;
    SetModified(false);
    AddRecentFile(path);
    return true;
}

bool CMainFrame::ConfirmClose() {
    if (!panesShown_ || !modified_) return true;
    const ExitChoice choice = Dialogs().AskExit(this);
    if (!choice.accepted) return false;
    if (choice.save) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Save();
        QApplication::restoreOverrideCursor();
        // A save that failed (or a Save As that was cancelled) keeps the editor open with the work.
        if (modified_) return false;
    }
    return true;
}

void CMainFrame::Exit() { close(); }

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!closeConfirmed_ && !ConfirmClose()) {
        event->ignore();
        return;
    }
    closeConfirmed_ = true;
    QSettings settings = EditorSettings();
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    event->accept();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized()) LayoutPanes();
}

void CMainFrame::LayoutPanes() {
    const int client = centralWidget() ? centralWidget()->width() : width();
    splitter_->setSizes({std::max(300, client - kViewMargin), kPanelWidth});
    hint_->setMinimumWidth(std::max(0, client - 110));
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    activateWindow();
    QString chosen;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        SkinUtility::CSkinLocker locker(ToWide(url.toLocalFile()));
        if (locker.GetHeader()) {
            chosen = url.toLocalFile();
            break;
        }
    }
    event->acceptProposedAction();
    if (chosen.isEmpty()) {
        Dialogs().ShowMessage(this, QStringLiteral("文件打开失败"), QStringLiteral("错误"),
                              MessageIcon::Critical);
        return;
    }
    OpenWithPrompt(chosen);
}

void CMainFrame::ExportPreview() {
    CSkin* skin = GetSkin();
    if (!skin) return;
    SkinInfo info;
    skin->GetSkinInfo(&info);
    const QString filter = QStringLiteral("png文件(*.png)");
    QString chosen = Dialogs().ChooseSaveFile(this, filter, FromWide(info.name) + QStringLiteral("Export"));
    if (chosen.isEmpty() || !skin->GetCandidateWin()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".png");
    HBITMAP canvas = ComposePreviewCanvas(*skin);
    if (!canvas) return;
    const int written = SavePng(ToWide(chosen), canvas);
    DeleteObject(canvas);
    // The composition switched the candidate window's orientation: the panels draw again.
    view_->update();
    if (written != 1) {
        Dialogs().ShowMessage(this, QStringLiteral("预览图保存失败：%1").arg(chosen), QStringLiteral("错误"),
                              MessageIcon::Critical);
    }
}

void CMainFrame::Print() {
    Dialogs().Print(this, [this](QPrinter& printer) {
        QPainter painter(&printer);
        view_->Render(painter, painter.viewport());
    });
}

QStringList CMainFrame::RecentFiles() const {
    return EditorSettings().value(QStringLiteral("recentFiles")).toStringList();
}

void CMainFrame::AddRecentFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = RecentFiles();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentCount) files.removeLast();
    EditorSettings().setValue(QStringLiteral("recentFiles"), files);
    RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu() {
    recentMenu_->clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        QAction* a =
            recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

void CMainFrame::OpenRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        QStringList files = RecentFiles();
        files.removeAll(path);
        EditorSettings().setValue(QStringLiteral("recentFiles"), files);
        RebuildRecentMenu();
        Dialogs().ShowMessage(this, QStringLiteral("文件不存在，已从最近打开的文件中移除：\n%1").arg(path),
                              QStringLiteral("错误"), MessageIcon::Warning);
        return;
    }
    OpenWithPrompt(path);
}

}  // namespace editor
