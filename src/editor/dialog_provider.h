// Every modal question the editor asks goes through one provider, so that tests can answer it without a
// dialog blocking the test. The default provider shows the real dialogs.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class QPainter;
class QPrinter;

namespace editor {

// The answer of the exit question (CDlgCheckExit): whether the editor may close, and whether it saves.
struct ExitChoice {
    bool accepted = false;
    bool save = false;
};

enum class MessageIcon { Information, Warning, Critical };

class IDialogProvider {
public:
    virtual ~IDialogProvider() = default;

    // An existing file chosen by the user, or an empty string when cancelled. `filter` is a Qt name filter
    // such as "Brimo输入法皮肤(*.qsk)"; the dialog starts in `startFolder` (when empty, in
    // FileDialogStartFolder()).
    virtual QString ChooseOpenFile(QWidget* owner, const QString& filter, const QString& startFolder) = 0;
    // A path to save to, starting in `startFolder` with `suggested` as file name; the dialog asks before
    // overwriting. An empty string when cancelled.
    virtual QString ChooseSaveFile(QWidget* owner, const QString& filter, const QString& startFolder,
                                   const QString& suggested) = 0;
    // CDlgSave: true for "保存", false for "放弃" (and for the close box).
    virtual bool AskSaveChanges(QWidget* owner) = 0;
    // CDlgCheckExit.
    virtual ExitChoice AskExit(QWidget* owner) = 0;
    virtual void ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon) = 0;
    virtual void ShowAbout(QWidget* owner) = 0;
    // A colour for a swatch; nothing when cancelled.
    virtual std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) = 0;
    // Printing: the print preview (or print dialog) calls `render` for the page it prints.
    virtual void Print(QWidget* owner, const std::function<void(QPrinter&)>& render) = 0;
};

// Where the file dialogs start: the folder of the file last chosen in one (kept in the editor's settings)
// while it exists, otherwise the user's documents folder, otherwise the home folder.
QString FileDialogStartFolder();
// Remembers the folder of a file the editor opened or wrote for the next file dialog (a folder where a save
// failed is not remembered).
void RememberFileDialogChoice(const QString& chosenFile);

// The real dialogs: QFileDialog, CDlgSave, CDlgCheckExit, QMessageBox, the About box, QColorDialog and
// QPrintPreviewDialog.
class CQtDialogProvider : public IDialogProvider {
public:
    QString ChooseOpenFile(QWidget* owner, const QString& filter, const QString& startFolder) override;
    QString ChooseSaveFile(QWidget* owner, const QString& filter, const QString& startFolder,
                           const QString& suggested) override;
    bool AskSaveChanges(QWidget* owner) override;
    ExitChoice AskExit(QWidget* owner) override;
    void ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) override;
    void ShowAbout(QWidget* owner) override;
    std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) override;
    void Print(QWidget* owner, const std::function<void(QPrinter&)>& render) override;
};

// The provider the editor uses; the default one unless a test installed its own. Never null.
IDialogProvider& Dialogs();
// Installs `provider` (not owned) or, with null, goes back to the default provider.
void SetDialogProvider(IDialogProvider* provider);

}  // namespace editor
