// The skin-info page: name, version, author, e-mail, account and description of the open skin, the
// "发布" button that gives the skin a new identifier before Save As, and the check that shows a tip over
// the previews while the required texts still hold the default skin's values.
#pragma once

#include "editor/page.h"
#include "package/format/skin_info.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CSkin;

namespace editor {

class CPage1 : public CPage {
    Q_OBJECT
public:
    static constexpr int kFieldLimit = 32;
    static constexpr int kDescriptionLimit = 128;
    static constexpr int kTipKey = 100;
    // The model → controls step after an edit was applied or reverted (the panels are refreshed by the
    // frame).
    static constexpr int kSyncAfterEdit = 2;

    explicit CPage1(QWidget* parent = nullptr);

    void Reload() override;
    void Commit() override;
    void OnTabChanged() override;
    void OnSkinEdited(unsigned parts) override;

    bool ValidationArmed() const { return armed_; }
    // Which required texts are missing: name 1, author 2, description 4.
    static int MissingMask(const QString& name, const QString& author, const QString& description);
    static QString TipText(int mask);

protected:
    void OnSync(int what) override;
    void showEvent(QShowEvent* event) override;

private:
    void ControlsToMembers();
    // Model members → controls, leaving unchanged texts (and the caret in them) alone.
    void FillControls();
    // One edit of the information record, through the frame's undo stack.
    void PushField(SkinInfoField field, const QString& text);
    void RunCheck();

    QLineEdit* nameEdit_;
    QLineEdit* versionEdit_;
    QLineEdit* authorEdit_;
    QLineEdit* emailEdit_;
    QLineEdit* accountEdit_;
    QPlainTextEdit* descriptionEdit_;
    QPushButton* publishButton_;
    QString name_, version_, author_, email_, account_, description_;
    // The description as last accepted, to refuse a keystroke that takes it past the limit.
    QString descriptionShown_;
    bool armed_ = false;
};

}  // namespace editor
