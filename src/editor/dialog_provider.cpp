/*
 * Provides the real dialogs behind IDialogProvider, and the switch between them and a provider a
 * test installs. Dialogs() returns the installed provider when there is one, otherwise a
 * function-local CQtDialogProvider created on first use. The file dialogs start in a folder read
 * from the editor settings under one key, which RememberFileDialogChoice updates; the provider's
 * own methods never write it.
 */
#include "editor/dialog_provider.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include "editor/app_resources.h"
#include "editor/dialogs.h"

namespace editor {

namespace {

// Not owned; null means the standard provider is used.
IDialogProvider* g_installed = nullptr;

constexpr const char* kLastFolderKey = "dialogs/lastFolder";

// "Brimo输入法皮肤(*.qsk)" → "qsk": the suffix the save dialog adds when the user types none.
QString FilterSuffix(const QString& filter) {
    const int star = filter.indexOf(QLatin1String("*."));
    if (star < 0) return {};
    QString suffix;
    // Collects letters and digits after the first "*." and stops at the first other character,
    // such as ')'. A filter with no "*." gives an empty suffix, so no suffix is added.
    for (int i = star + 2; i < filter.size() && filter[i].isLetterOrNumber(); ++i) suffix.append(filter[i]);
    return suffix;
}

}  // namespace

QString FileDialogStartFolder() {
    const QString remembered = EditorSettings().value(kLastFolderKey).toString();
    // The fallbacks are checked on every call, so a remembered folder that has since been deleted
    // falls through to documents, then home.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void RememberFileDialogChoice(const QString& chosenFile) {
    if (chosenFile.isEmpty()) return;
    // Stores the file's folder, not the file itself.
    EditorSettings().setValue(kLastFolderKey, QFileInfo(chosenFile).absolutePath());
}

QString CQtDialogProvider::ChooseOpenFile(QWidget* owner, const QString& filter, const QString& startFolder) {
    QFileDialog dialog(owner, QString(), startFolder.isEmpty() ? FileDialogStartFolder() : startFolder,
                       filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancelling, or accepting with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString CQtDialogProvider::ChooseSaveFile(QWidget* owner, const QString& filter, const QString& startFolder,
                                          const QString& suggested) {
    QFileDialog dialog(owner, QString(), startFolder.isEmpty() ? FileDialogStartFolder() : startFolder,
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(FilterSuffix(filter));
    // The suggested name is preselected in the dialog's file name field.
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

bool CQtDialogProvider::AskSaveChanges(QWidget* owner) {
    CDlgSave dialog(owner);
    return dialog.exec() == QDialog::Accepted;
}

ExitChoice CQtDialogProvider::AskExit(QWidget* owner) {
    CDlgCheckExit dialog(owner);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // save is the dialog's choice whether or not it was accepted.
    return {ok, dialog.SaveChoice()};
}

void CQtDialogProvider::ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                                    MessageIcon icon) {
    // Each MessageIcon maps to the matching QMessageBox icon, with Information for anything not
    // Critical or Warning.
    QMessageBox box(icon == MessageIcon::Critical  ? QMessageBox::Critical
                    : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                   : QMessageBox::Information,
                    caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void CQtDialogProvider::ShowAbout(QWidget* owner) {
    CAboutDlg dialog(owner);
    dialog.exec();
}

std::optional<QColor> CQtDialogProvider::ChooseColor(QWidget* owner, const QColor& initial) {
    // getColor returns an invalid colour when cancelled, which becomes nullopt.
    const QColor chosen = QColorDialog::getColor(initial, owner);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

void CQtDialogProvider::Print(QWidget* owner, const std::function<void(QPrinter&)>& render) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, owner);
    // Big enough to see the page: three quarters of the screen the editor is on.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        preview.resize(screen->availableGeometry().size() * 3 / 4);
    // The lambda holds render by reference; this stays valid because exec below blocks until the
    // preview closes, and the preview may call it again each time it repaints.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, owner,
                     [&render](QPrinter* p) { render(*p); });
    preview.exec();
}

IDialogProvider& Dialogs() {
    static CQtDialogProvider standard;
    // An installed provider always wins over the standard one.
    return g_installed ? *g_installed : standard;
}

// The provider is not owned; passing null restores the standard provider.
void SetDialogProvider(IDialogProvider* provider) { g_installed = provider; }

}  // namespace editor
