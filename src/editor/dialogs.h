// The small dialogs of the main frame: the save question before another skin is opened (CDlgSave), the
// question before the editor closes (CDlgCheckExit) and the About box.
#pragma once

#include <QDialog>

class QPushButton;

namespace editor {

// "保存" (default button, Enter) accepts; "放弃", Escape and the close box reject.
class CDlgSave : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSave(QWidget* parent = nullptr);
};

// Keeps a save choice, false at construction. "退出并保存" and Enter: save, OK. "直接退出": no save, OK.
// "取消": save choice true, Cancel. Escape and the close box: Cancel.
class CDlgCheckExit : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCheckExit(QWidget* parent = nullptr);
    bool SaveChoice() const { return save_; }

    void accept() override;

private:
    bool save_ = false;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

// The version the About box shows.
inline constexpr const char* kEditorVersion = "2.3.2.2";

}  // namespace editor
