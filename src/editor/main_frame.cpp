#include "editor/main_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QUndoStack>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "editor/app_resources.h"
#include "editor/check_dock.h"
#include "editor/dialog_provider.h"
#include "editor/editor_view.h"
#include "editor/page.h"
#include "editor/skin_info_page.h"
#include "editor/undo_command.h"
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
QString ErrorText(HRESULT hr) {
    return QStringLiteral("错误代码 0x%1").arg(static_cast<uint32_t>(hr), 8, 16, QLatin1Char('0')).toUpper();
}

// The platform's keys for a standard command; a desktop without a key theme (a bare X server) has none for
// some of them, and then the keys most desktops use.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const char* fallback) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty()) keys << QKeySequence(QString::fromLatin1(fallback));
    return keys;
}

// How long the status bar says that a file was opened, saved or exported.
constexpr int kStatusMessageMs = 5000;

// The reason a file operation failed, in the user's words, from the C library's error code.
QString ErrnoText(int err) {
    switch (err) {
        case ENOENT:
            return QStringLiteral("文件或文件夹不存在");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有访问权限");
        case EROFS:
            return QStringLiteral("文件系统是只读的");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("磁盘空间不足");
        case EISDIR:
            return QStringLiteral("这是一个文件夹");
        case ENOTDIR:
            return QStringLiteral("路径中有一部分不是文件夹");
        case ENAMETOOLONG:
            return QStringLiteral("文件名太长");
        case EINVAL:
            return QStringLiteral("不是普通文件");
        case EIO:
            return QStringLiteral("读写设备出错");
        default:
            return QString::fromLocal8Bit(std::strerror(err));
    }
}

// The reason of the failure just reported by the layers below: the C library's error when one was
// recorded, otherwise the code.
QString LastFailureText(HRESULT hr) {
    const int err = GetLastErrno();
    return err != 0 ? ErrnoText(err) : ErrorText(hr);
}

// Why `path` cannot be opened as a skin package, or an empty string when it can be tried. Checked before
// anything of the open skin is touched, so a refused file costs the user nothing.
QString WhyNotASkinPackage(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return ErrnoText(errno);
    if (S_ISDIR(st.st_mode)) return QStringLiteral("这是一个文件夹，不是皮肤包");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("不是普通文件");
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ErrnoText(errno);
    ::close(fd);
    SkinUtility::CSkinLocker locker(path.toStdWString());
    if (!locker.GetFile()) return QStringLiteral("不是皮肤包，或 ZIP 文件已损坏");
    if (!locker.GetHeader()) return QStringLiteral("不是皮肤包：其中没有可读的 skin.xml");
    return {};
}

// The settings of the editor: the recent files and the window geometry.
// A package name typed without an extension gets ".qsk".
QString WithPackageSuffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".qsk") : path;
}

}  // namespace

CMainFrame::CMainFrame(const QString& openPath, QWidget* parent, const CTabRegistry* tabs)
    : QMainWindow(parent), skin_(std::make_unique<CSkin>()) {
    const CTabRegistry& rows = tabs ? *tabs : StandardTabs();
    setObjectName(QStringLiteral("mainFrame"));
    UpdateTitle();
    undoStack_ = new QUndoStack(this);
    undoStack_->setObjectName(QStringLiteral("undoStack"));
    connect(undoStack_, &QUndoStack::cleanChanged, this, [this] { UpdateModified(); });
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
    view_ = new CZUNOSkinEditorView(this, splitter_, rows);
    view_->setMinimumWidth(300);
    right_ = new CViewRight(this, rows, splitter_);
    right_->setMinimumWidth(kPanelWidth);
    splitter_->addWidget(view_);
    splitter_->addWidget(right_);
    // The division is fixed: the bar does not follow the mouse.
    splitter_->handle(1)->setEnabled(false);
    splitter_->handle(1)->setCursor(Qt::ArrowCursor);
    for (int i = 0; i < right_->PageCount(); ++i) right_->SetPagePanel(i, view_->GetPanel(i));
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

CMainFrame::~CMainFrame() {
    // The stack says "clean" as it goes, after this window has gone as far as its own state is concerned.
    QObject::disconnect(undoStack_, nullptr, this, nullptr);
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&文件"));
    QAction* newAction = file->addAction(QStringLiteral("&新建"), this, &CMainFrame::New);
    newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    QAction* openAction = file->addAction(QStringLiteral("&打开..."), this, &CMainFrame::Open);
    openAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    saveAction_ = file->addAction(QStringLiteral("&保存"), this, &CMainFrame::Save);
    saveAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    saveAsAction_ = file->addAction(QStringLiteral("另存为..."), this, &CMainFrame::SaveAs);
    saveAsAction_->setShortcuts(StandardKeys(QKeySequence::SaveAs, "Ctrl+Shift+S"));
    file->addSeparator();
    QAction* printAction = file->addAction(QStringLiteral("打印..."), this, &CMainFrame::Print);
    printAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    recentMenu_ = file->addMenu(QStringLiteral("最近打开的文件"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    file->addSeparator();
    QAction* exitAction = file->addAction(QStringLiteral("退出"), this, &CMainFrame::Exit);
    exitAction->setShortcuts(StandardKeys(QKeySequence::Quit, "Ctrl+Q"));
    for (QAction* a : file->actions()) a->setObjectName(a->text());

    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("&编辑"));
    QAction* undo = undoStack_->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcuts(StandardKeys(QKeySequence::Undo, "Ctrl+Z"));
    editMenu->addAction(undo);
    QAction* redo = undoStack_->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("redoAction"));
    // Both keys desktops use for redo.
    redo->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    editMenu->addAction(redo);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&查看"));
    exportAction_ = view->addAction(QStringLiteral("导出预览图"), this, &CMainFrame::ExportPreview);
    coordinatesAction_ = view->addAction(QStringLiteral("预览图坐标显示"));
    coordinatesAction_->setCheckable(true);
    connect(coordinatesAction_, &QAction::toggled, this, [this](bool on) {
        showCoordinates_ = on;
        view_->update();
        if (QWidget* panel = view_->GetPanel(view_->CurrentPanel())) panel->update();
    });
    // The dock itself is made when first shown (or asked for): most sessions never open it.
    checkAction_ = view->addAction(QStringLiteral("检查"));
    checkAction_->setObjectName(QStringLiteral("checkAction"));
    checkAction_->setCheckable(true);
    connect(checkAction_, &QAction::toggled, this, [this](bool on) {
        if (on || checkDock_) CheckDock()->setVisible(on);
    });
    // Choosing the scale does nothing (the item is there, enabled, as the editor always had it).
    view->addAction(QStringLiteral("预览图缩放比例"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&帮助"));
    help->addAction(QStringLiteral("关于"), this, [this] { Dialogs().ShowAbout(this); });
    RebuildRecentMenu();
}

CCheckDock* CMainFrame::CheckDock() {
    if (!checkDock_) {
        checkDock_ = new CCheckDock(this, right_, this);
        addDockWidget(Qt::BottomDockWidgetArea, checkDock_);
        checkDock_->hide();
        // Hidden, it only notes that the open skin is to be checked when it is shown.
        checkDock_->Refresh();
        // The menu item follows the dock (closed by its own button, too). Told without its signal, so that
        // no call comes back to the frame, which may be going away while its dock is hidden.
        connect(checkDock_, &QDockWidget::visibilityChanged, checkAction_,
                [action = QPointer<QAction>(checkAction_), dock = checkDock_](bool shown) {
                    if (!action || (!shown && !dock->isHidden())) return;  // covered, not closed
                    const QSignalBlocker quiet(action);
                    action->setChecked(shown);
                });
    }
    return checkDock_;
}

// A skin counts as open once it has its status bar model (made by every successful New or Open).
CSkin* CMainFrame::GetSkin() { return skin_ && skin_->GetStatusWin() ? skin_.get() : nullptr; }

void CMainFrame::SetCurrentTab(int index) {
    currentTab_ = index;
    hint_->setText(right_->Hint(index));
    view_->ShowPanel(index);
}

QString CMainFrame::HintText() const { return hint_->text(); }

void CMainFrame::PostSkinModified() {
    QMetaObject::invokeMethod(
        this, [this] { SetModified(true); }, Qt::QueuedConnection);
}

void CMainFrame::SetModified(bool modified) {
    markedModified_ = modified;
    UpdateModified();
}

void CMainFrame::UpdateModified() {
    modified_ = markedModified_ || !undoStack_->isClean();
    setWindowModified(modified_);
}

void CMainFrame::MarkSaved() {
    undoStack_->setClean();
    SetModified(false);
}

bool CMainFrame::PushEdit(std::unique_ptr<skinedit::CSkinEdit> edit) {
    if (!GetSkin() || !edit) return false;
    // Applied here, so that an edit that fails (and changed nothing) never becomes a step.
    if (FAILED(edit->Apply(*GetSkin()))) return false;
    const unsigned parts = edit->Parts();
    undoStack_->push(new CSkinEditCommand(
        std::move(edit), [this] { return GetSkin(); }, [this](unsigned touched) { OnSkinEdited(touched); }));
    OnSkinEdited(parts);
    return true;
}

void CMainFrame::OnSkinEdited(unsigned parts) {
    // Pages not made yet read the skin when they are made.
    for (int i = 0; i < right_->PageCount(); ++i) {
        if (CPage* page = right_->MadePage(i)) page->OnSkinEdited(parts);
    }
    // Each panel hears which parts changed: one that draws none of them keeps its pictures (the information
    // record is drawn by no preview).
    for (int i = 0; i < view_->PanelCount(); ++i) PostPanelSync(view_->GetPanel(i), static_cast<int>(parts));
    if (checkDock_) checkDock_->Refresh(parts);
}

void CMainFrame::UpdateTitle() {
    const QString name =
        documentPath_.isEmpty() ? QStringLiteral("未命名") : QFileInfo(documentPath_).fileName();
    setWindowTitle(name + QStringLiteral("[*] — ") + WindowTitle());
}

void CMainFrame::SetDocumentPath(const QString& path) {
    documentPath_ = path;
    UpdateTitle();
}

void CMainFrame::ReportFailure(const QString& what, const QString& path, const QString& why) {
    Dialogs().ShowMessage(this, QStringLiteral("%1：%2\n%3").arg(what, QDir::toNativeSeparators(path), why),
                          QStringLiteral("错误"), MessageIcon::Critical);
}

QString CMainFrame::SaveDialogFolder() const {
    if (!documentPath_.isEmpty()) {
        const QString folder = QFileInfo(documentPath_).absolutePath();
        if (QFileInfo(folder).isDir()) return folder;
    }
    return FileDialogStartFolder();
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
    if (checkDock_) checkDock_->Refresh();
    if (currentTab_ == 0) right_->Page(0)->setFocus();
    update();
}

void CMainFrame::New() {
    // Work on the open skin is not dropped silently: a save that fails or is cancelled keeps it open.
    if (GetSkin() && modified_ && Dialogs().AskSaveChanges(this) && !Save()) return;
    // The default skin opens from the program's memory: the new skin has no file until the user names one.
    std::wstring temporaryPackage;
    // The history speaks of the elements of the skin that goes now.
    undoStack_->clear();
    skin_->NewFromDefault(tempFolder_, &temporaryPackage);
    SetDocumentPath(QString());
    MarkSaved();
    ShowPanes();
}

void CMainFrame::Open() {
    const QString path = Dialogs().ChooseOpenFile(this, PackageFilter(), QString());
    if (path.isEmpty()) return;
    OpenWithPrompt(path);
}

bool CMainFrame::OpenWithPrompt(const QString& path) {
    // A file that is no skin package is refused before the question: nothing of the open skin changes.
    if (RefuseNonSkin(path)) return false;
    if (GetSkin() && modified_ && Dialogs().AskSaveChanges(this) && !Save()) return false;
    return OpenChecked(path);
}

bool CMainFrame::OpenPath(const QString& path) { return !RefuseNonSkin(path) && OpenChecked(path); }

// Every way of opening refuses the same files with the same message, and leaves the open skin, its work
// and the recent files as they were.
bool CMainFrame::RefuseNonSkin(const QString& path) {
    const QString why = WhyNotASkinPackage(path);
    if (why.isEmpty()) return false;
    ReportFailure(QStringLiteral("文件打开失败"), path, why);
    return true;
}

bool CMainFrame::OpenChecked(const QString& path) {
    // The package is opened into a skin of its own first: when it does not open, the skin that was open
    // stays, with its work, and the user is told.
    auto fresh = std::make_unique<CSkin>();
    SetLastError(0);
    const HRESULT hr = fresh->Open(ToWide(path));
    if (FAILED(hr)) {
        const int err = GetLastErrno();
        ReportFailure(QStringLiteral("文件打开失败"), path,
                      err != 0 ? ErrnoText(err)
                               : QStringLiteral("皮肤包已损坏或超出大小限制（%1）").arg(ErrorText(hr)));
        return false;
    }
    // The history speaks of the elements of the skin that goes now.
    undoStack_->clear();
    skin_ = std::move(fresh);
    SetDocumentPath(path);
    MarkSaved();
    AddRecentFile(path);
    RememberFileDialogChoice(path);
    ShowPanes();
    statusBar()->showMessage(QStringLiteral("已打开 %1").arg(QDir::toNativeSeparators(path)),
                             kStatusMessageMs);
    return true;
}

bool CMainFrame::Save() {
    // A skin that has no file of the user's yet is named first, as Save As does.
    if (documentPath_.isEmpty()) return SaveAsChosen();
    return SaveTo(documentPath_);
}

void CMainFrame::SaveAs() { SaveAsChosen(); }

bool CMainFrame::SaveAsChosen() {
    if (!GetSkin()) return false;
    SkinInfo info;
    skin_->GetSkinInfo(&info);
    const QString chosen =
        Dialogs().ChooseSaveFile(this, PackageFilter(), SaveDialogFolder(), FromWide(info.name));
    if (chosen.isEmpty()) return false;
    return SaveTo(WithPackageSuffix(chosen));
}

bool CMainFrame::SaveTo(const QString& path) {
    if (!GetSkin()) return false;
    right_->CommitAllPages();
    SetLastError(0);
    const HRESULT hr = skin_->Save(ToWide(path));
    if (FAILED(hr)) {
        // The work is still unsaved: say so, and keep the flag so that closing still asks.
        ReportFailure(QStringLiteral("皮肤保存失败"), path, LastFailureText(hr));
        return false;
    }
    SetDocumentPath(path);
    MarkSaved();
    AddRecentFile(path);
    RememberFileDialogChoice(path);
    // The fields show what was saved (the save writes the format's version, for one).
    right_->ReloadAllPages();
    statusBar()->showMessage(QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(path)),
                             kStatusMessageMs);
    return true;
}

bool CMainFrame::ConfirmClose() {
    if (!panesShown_ || !modified_) return true;
    const ExitChoice choice = Dialogs().AskExit(this);
    if (!choice.accepted) return false;
    if (choice.save) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool saved = Save();
        QApplication::restoreOverrideCursor();
        // A save that failed (or a Save As that was cancelled) keeps the editor open with the work.
        if (!saved) return false;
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
    QString first;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        if (first.isEmpty()) first = url.toLocalFile();
        SkinUtility::CSkinLocker locker(ToWide(url.toLocalFile()));
        if (locker.GetHeader()) {
            chosen = url.toLocalFile();
            break;
        }
    }
    event->acceptProposedAction();
    if (chosen.isEmpty()) {
        // None is a skin: the first file says why.
        ReportFailure(QStringLiteral("文件打开失败"), first,
                      first.isEmpty() ? QStringLiteral("拖入的不是本地文件") : WhyNotASkinPackage(first));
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
    QString chosen = Dialogs().ChooseSaveFile(this, filter, SaveDialogFolder(),
                                              FromWide(info.name) + QStringLiteral("Export"));
    if (chosen.isEmpty() || !skin->GetCandidateWin()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".png");
    HBITMAP canvas = ComposePreviewCanvas(*skin);
    if (!canvas) {
        ReportFailure(QStringLiteral("预览图保存失败"), chosen, QStringLiteral("无法绘制预览图"));
        return;
    }
    SetLastError(0);
    const int written = SavePng(ToWide(chosen), canvas);
    DeleteObject(canvas);
    // The composition switched the candidate window's orientation: the panels draw again.
    view_->update();
    if (written != 1) {
        ReportFailure(QStringLiteral("预览图保存失败"), chosen, LastFailureText(E_FAIL));
        return;
    }
    RememberFileDialogChoice(chosen);
    statusBar()->showMessage(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(chosen)),
                             kStatusMessageMs);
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
