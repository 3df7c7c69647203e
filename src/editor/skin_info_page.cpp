#include "editor/skin_info_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "editor/container.h"
#include "editor/editor_view.h"
#include "package/format/guid_text.h"
#include "skin/info_check.h"
#include "skin/skin.h"

namespace editor {

namespace {

// The field limits bind typing only: a text that a skin already holds is shown and saved whole, however
// long. A field's maximum length is its limit or the length of the text it was given, whichever is larger,
// and it comes down as the user shortens the text; so a keystroke never takes a text past the limit (or
// past what it was), and one that shortens an over-long text is taken.
void FitMaxLength(QLineEdit* edit, int length) { edit->setMaxLength(std::max(CPage1::kFieldLimit, length)); }

QLineEdit* MakeField(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    FitMaxLength(edit, 0);
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit](const QString& text) { FitMaxLength(edit, int(text.size())); });
    return edit;
}

}  // namespace

CPage1::CPage1(QWidget* parent) : CPage(parent) {
    setObjectName(QStringLiteral("skinInfoPage"));
    nameEdit_ = MakeField("nameEdit");
    versionEdit_ = MakeField("versionEdit");
    authorEdit_ = MakeField("authorEdit");
    emailEdit_ = MakeField("emailEdit");
    accountEdit_ = MakeField("accountEdit");
    descriptionEdit_ = new QPlainTextEdit;
    descriptionEdit_->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit_->setTabChangesFocus(true);
    descriptionEdit_->setMinimumHeight(110);
    publishButton_ = new QPushButton(QStringLiteral("发布"));
    publishButton_->setObjectName(QStringLiteral("publishButton"));
    publishButton_->setAutoDefault(false);
    // The page hands its focus to the name, the first thing a designer changes.
    setFocusProxy(nameEdit_);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("名称"), nameEdit_);
    form->addRow(QStringLiteral("版本"), versionEdit_);
    form->addRow(QStringLiteral("作者"), authorEdit_);
    form->addRow(QStringLiteral("邮箱"), emailEdit_);
    form->addRow(QStringLiteral("Brimo帐号"), accountEdit_);
    auto* descriptionLabel = new QLabel(QStringLiteral("说明"));
    descriptionLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    descriptionLabel->setContentsMargins(0, 4, 0, 0);
    form->addRow(descriptionLabel, descriptionEdit_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(publishButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->addStretch();

    // Every change of a field is one edit of the skin on the undo stack (a run of typing merges into one
    // step). Name, author and description are required, so their edits also re-run the check.
    const std::pair<QLineEdit*, SkinInfoField> lines[] = {{nameEdit_, SkinInfoField::Name},
                                                          {versionEdit_, SkinInfoField::Version},
                                                          {authorEdit_, SkinInfoField::Author},
                                                          {emailEdit_, SkinInfoField::Email},
                                                          {accountEdit_, SkinInfoField::Account}};
    for (const auto& [edit, field] : lines) {
        const bool required = field == SkinInfoField::Name || field == SkinInfoField::Author;
        connect(edit, &QLineEdit::textChanged, this, [this, field = field, required](const QString& text) {
            PushField(field, text);
            if (required) RunCheck();
        });
        RouteUndoToStack(edit);
    }
    RouteUndoToStack(descriptionEdit_);
    connect(descriptionEdit_, &QPlainTextEdit::textChanged, this, [this] {
        // Typing stops at 128 characters, like the other fields' limit; a longer description the skin
        // already has stays whole, and an edit that does not lengthen it is taken.
        const QString text = descriptionEdit_->toPlainText();
        if (text.size() > kDescriptionLimit && text.size() > descriptionShown_.size()) {
            const int position = std::max(
                0, descriptionEdit_->textCursor().position() - int(text.size() - descriptionShown_.size()));
            const QSignalBlocker block(descriptionEdit_);
            descriptionEdit_->setPlainText(descriptionShown_);
            QTextCursor cursor = descriptionEdit_->textCursor();
            cursor.setPosition(std::min(position, int(descriptionShown_.size())));
            descriptionEdit_->setTextCursor(cursor);
            return;
        }
        descriptionShown_ = text;
        PushField(SkinInfoField::Description, text);
        RunCheck();
    });
    connect(publishButton_, &QPushButton::clicked, this, [this] {
        IContainer* container = Container();
        if (!container || !container->GetSkin()) return;
        // The new identifier is an edit like any other: undo gives the old one back.
        container->PushEdit(skinedit::MakeSetInfoField(SkinInfoField::Guid, CreateGuidString()));
        container->SaveAs();
    });
}

void CPage1::Reload() {
    // This page's reload is a refill from the model: one still queued reads the model later than this
    // request and serves it (start-up asks three times: when the page is made, shown, and the skin opened).
    if (!RefillPending()) PostReload();
}

// Every keystroke is an edit of the model already: the fields hold nothing the model does not, and a save
// writes nothing the designer did not change.
void CPage1::Commit() {}

void CPage1::PushField(SkinInfoField field, const QString& text) {
    if (IContainer* container = Container()) {
        container->PushEdit(skinedit::MakeSetInfoField(field, text.toStdWString()));
    }
}

void CPage1::OnSkinEdited(unsigned) { PostSync(kSyncAfterEdit); }

void CPage1::showEvent(QShowEvent* event) {
    CPage::showEvent(event);
    Reload();
}

void CPage1::ControlsToMembers() {
    name_ = nameEdit_->text();
    version_ = versionEdit_->text();
    author_ = authorEdit_->text();
    email_ = emailEdit_->text();
    account_ = accountEdit_->text();
    description_ = descriptionEdit_->toPlainText();
}

void CPage1::OnSync(int what) {
    CSkin* skin = Container() ? Container()->GetSkin() : nullptr;
    if (skin) {
        SkinInfo info;
        skin->GetSkinInfo(&info);
        name_ = QString::fromStdWString(info.name);
        author_ = QString::fromStdWString(info.author);
        description_ = QString::fromStdWString(info.description);
        email_ = QString::fromStdWString(info.email);
        version_ = QString::fromStdWString(info.version);
        account_ = QString::fromStdWString(info.account);
    }
    // After an edit the frame has told the panels what to draw again.
    if (what != kSyncAfterEdit) PostPanelSync(kPanelRefresh);
    // New contents (a new or opened skin, a save, an undo of a required text) are checked again: the tip
    // follows what is shown. Typing has run the check already, and the other texts do not take part.
    const bool requiredChanged = nameEdit_->text() != name_ || authorEdit_->text() != author_ ||
                                 descriptionEdit_->toPlainText() != description_;
    FillControls();
    if (what != kSyncAfterEdit || requiredChanged) RunCheck();
}

void CPage1::FillControls() {
    // Unchanged texts are left alone, so the caret stays where the user types. After the page's own
    // edit every text is unchanged, and the controls are not touched at all.
    const std::pair<QLineEdit*, const QString*> lines[] = {{nameEdit_, &name_},
                                                           {versionEdit_, &version_},
                                                           {authorEdit_, &author_},
                                                           {emailEdit_, &email_},
                                                           {accountEdit_, &account_}};
    const bool descriptionDiffers = descriptionEdit_->toPlainText() != description_;
    bool anyDiffers = descriptionDiffers;
    for (const auto& [edit, text] : lines) anyDiffers = anyDiffers || edit->text() != *text;
    if (!anyDiffers) return;
    const CFillGuard guard(this);
    for (const auto& [edit, text] : lines) {
        if (edit->text() == *text) continue;
        // Raised first: QLineEdit cuts a text longer than its maximum.
        FitMaxLength(edit, int(text->size()));
        edit->setText(*text);
    }
    if (descriptionDiffers) {
        descriptionEdit_->setPlainText(description_);
        descriptionShown_ = description_;
    }
}

void CPage1::OnTabChanged() {
    armed_ = true;
    RunCheck();
}

int CPage1::MissingMask(const QString& name, const QString& author, const QString& description) {
    return skinedit::MissingRequiredFields(name.toStdWString(), author.toStdWString(),
                                           description.toStdWString());
}

QString CPage1::TipText(int mask) { return QString::fromStdWString(skinedit::RequiredFieldsTip(mask)); }

void CPage1::RunCheck() {
    if (!armed_) return;
    ControlsToMembers();
    const int mask = MissingMask(name_, author_, description_);
    CZUNOSkinEditorView* view = Panel() ? FindEditorView(Panel()) : nullptr;
    if (!view) return;
    if (mask == 0) {
        view->RemoveTip(kTipKey);
    } else {
        view->SetTip(kTipKey, TipText(mask));
    }
}

}  // namespace editor
