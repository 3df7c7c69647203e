/*
 * Builds the editor's three small modal dialogs from layouts and push buttons: a two-way save
 * question, a three-way exit question and an About box. The save question reports its choice only
 * through accept or reject. The exit question also records in save_ whether saving was chosen, and
 * its accept override makes Enter count as save-and-exit. Every button comes from AddButton, so
 * Enter reaches a button only through the one made default.
 */
#include "editor/dialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/app_resources.h"

namespace editor {

namespace {

// Turning auto-default off keeps a focused button from taking over Enter, so Enter always goes to
// the button given setDefault. The minimum width of 88 pixels keeps short captions from making
// narrow buttons.
QPushButton* AddButton(QHBoxLayout* row, const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumWidth(88);
    row->addWidget(button);
    return button;
}

}  // namespace

CDlgSave::CDlgSave(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("保存"));
    setObjectName(QStringLiteral("dlgSave"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(18);
    auto* text = new QLabel(QStringLiteral("可能存在未保存的修改项"));
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* save = AddButton(row, QStringLiteral("保存"), "saveButton");
    QPushButton* discard = AddButton(row, QStringLiteral("放弃"), "discardButton");
    save->setDefault(true);
    layout->addLayout(row);
    // Escape and the close box reject too, as QDialog does, so the caller reads them as the
    // discard choice.
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(discard, &QPushButton::clicked, this, &QDialog::reject);
}

CDlgCheckExit::CDlgCheckExit(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("操作选择"));
    setObjectName(QStringLiteral("dlgCheckExit"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(QStringLiteral("可能存在未保存数据")));
    layout->addWidget(new QLabel(QStringLiteral("推荐选择\"退出并保存\"")));
    layout->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* saveExit = AddButton(row, QStringLiteral("退出并保存"), "saveExitButton");
    QPushButton* exit = AddButton(row, QStringLiteral("直接退出"), "exitButton");
    QPushButton* cancel = AddButton(row, QStringLiteral("取消"), "cancelButton");
    saveExit->setDefault(true);
    layout->addLayout(row);
    // These lambdas call QDialog::accept directly rather than the accept override, which would
    // force save_ to true and undo the no-save choice of exitButton.
    connect(saveExit, &QPushButton::clicked, this, [this] {
        save_ = true;
        QDialog::accept();
    });
    connect(exit, &QPushButton::clicked, this, [this] {
        save_ = false;
        QDialog::accept();
    });
    // save_ is set to true before reject, so after a cancel SaveChoice reads true.
    connect(cancel, &QPushButton::clicked, this, [this] {
        save_ = true;
        QDialog::reject();
    });
}

// Enter is the dialog's OK, whichever button has the focus: save and exit.
void CDlgCheckExit::accept() {
    // The Enter key reaches this override, not the lambdas, so it must set save_ itself.
    save_ = true;
    QDialog::accept();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ZUNOSkinEditor"));
    setObjectName(QStringLiteral("aboutDlg"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    auto* icon = new QLabel;
    // The application icon is drawn at 48 by 48 pixels and kept to the top of its column.
    icon->setPixmap(AppIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* column = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Brimo输入法皮肤编辑器"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    // The version label gets an object name, so it can be found by that name.
    auto* version = new QLabel(QStringLiteral("Version:%1").arg(QLatin1String(kEditorVersion)));
    version->setObjectName(QStringLiteral("versionLabel"));
    column->addWidget(version);
    column->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    column->addWidget(buttons);
    layout->addLayout(column);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

}  // namespace editor
