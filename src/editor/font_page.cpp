/*
 * Builds and runs the candidate-window property page: font size and face lists, colour swatches
 * and preview settings. Build makes the controls, then connects their change signals last.
 * FillControls copies the skin's candidate window into them under a CFillGuard, running when a
 * sync is posted on show or after a candidate edit. Each user change turns into a skinedit edit
 * passed to Push. When the container refuses that edit, Push posts a sync, so the controls go back
 * to the model's values. Values that no fixed entry matches are shown through one temporary entry
 * at the head of the list.
 */
#include "editor/font_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "editor/container.h"
#include "editor/controls.h"
#include "editor/dialog_provider.h"
#include "platform/win32/gdi_font.h"
#include "skin/font_settings.h"
#include "skin/skin.h"

namespace editor {

using preview::CandidateColor;

namespace {

// Marks a list entry the page made to show a value that no fixed entry matches.
constexpr int kMadeRole = Qt::UserRole + 1;

// Searches the candidate colour table in order and returns the attribute of the first row for
// `which`, or null when no row has it.
const char* AttributeOf(CandidateColor which) {
    for (const preview::CandidateColorRow& row : preview::CandidateColors()) {
        if (row.which == which) return row.attribute;
    }
    return nullptr;
}

// Lists are sized for at least eight characters and show up to sixteen entries before scrolling.
QComboBox* MakeCombo(const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setMaxVisibleItems(16);
    return combo;
}

// Each number is stored both as text and as item data, which is what findData and
// currentData().toInt() later read.
template <size_t N>
void FillNumbers(QComboBox* combo, const int (&numbers)[N]) {
    combo->clear();
    for (int n : numbers) combo->addItem(QString::number(n), n);
}

// Shows a value in a list: the entry at `match` (found among the fixed entries), or else an entry made
// for the value, holding it as it is, first in the list. An entry made for an earlier value goes.
template <class FindMatch>
void ShowInList(QComboBox* combo, const QString& text, const QVariant& value, FindMatch findMatch) {
    // Walking from the end keeps the indices still to be visited valid while items are removed.
    // Clearing first means the list never holds more than one made entry, and an old made value
    // can't be returned as a match.
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (combo->itemData(i, kMadeRole).toBool()) combo->removeItem(i);
    }
    int match = findMatch();
    if (match < 0) {
        // Inserting at 0 pushes every fixed entry down by one. For example, a skin size of 13 that
        // is not among the fixed sizes becomes entry 0, text "13" with data 13, and it is
        // selected.
        combo->insertItem(0, text, value);
        combo->setItemData(0, true, kMadeRole);
        combo->setItemData(0, QStringLiteral("不在列表中的值，按皮肤中的原样显示"), Qt::ToolTipRole);
        match = 0;
    }
    combo->setCurrentIndex(match);
}

// Matches on item data exactly, so only a fixed entry holding the same number is chosen.
void ShowNumber(QComboBox* combo, int number) {
    ShowInList(combo, QString::number(number), number, [&] { return combo->findData(number); });
}

// Faces are matched by name prefix over the texts of every entry. Any made entry is already gone
// by the time this lambda runs.
void ShowFace(QComboBox* combo, const QString& face) {
    ShowInList(combo, face, face, [&] {
        std::vector<std::wstring> entries;
        for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdWString());
        return skinedit::FindEntryByPrefix(entries, face.toStdWString());
    });
}

QGroupBox* MakeGroup(const QString& title, QFormLayout* form) {
    auto* group = new QGroupBox(title);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    group->setLayout(form);
    return group;
}

}  // namespace

// A function-local static: built once and never moved, so references to its rows stay valid for
// the life of the program. The swatch lambdas in Build depend on this. Fields in order are label,
// colour shown, colours written, whether the row is visible, and object name. The first row writes
// two colours, Comp and Half, from one swatch.
const std::vector<CPage2::SwatchRow>& CPage2::Swatches() {
    static const std::vector<SwatchRow> rows{
        {"拼音颜色", CandidateColor::Comp, {CandidateColor::Comp, CandidateColor::Half}, true, "compColor"},
        {"焦点候选词", CandidateColor::HilightCand, {CandidateColor::HilightCand}, true, "hilightCandColor"},
        {"焦点候选词数字",
         CandidateColor::HilightIndex,
         {CandidateColor::HilightIndex},
         false,
         "hilightIndexColor"},
        {"非焦点候选词", CandidateColor::Cand, {CandidateColor::Cand}, true, "candColor"},
        {"非焦点候选数字", CandidateColor::Index, {CandidateColor::Index}, false, "indexColor"},
        {"光标颜色", CandidateColor::Caret, {CandidateColor::Caret}, true, "caretColor"},
        {"半选词", CandidateColor::Half, {CandidateColor::Half}, true, "halfColor"},
        {"提示信息", CandidateColor::Tip, {CandidateColor::Tip}, true, "tipColor"},
    };
    return rows;
}

// Face lists come from the fonts installed for the GB2312 and ANSI character sets.
CPage2::CPage2(QWidget* parent) : CPage(parent) {
    Build(skinedit::InstalledFaces(GB2312_CHARSET), skinedit::InstalledFaces(ANSI_CHARSET));
}

// Takes the face lists as given and queries no installed fonts.
CPage2::CPage2(std::vector<std::wstring> chineseFaces, std::vector<std::wstring> englishFaces,
               QWidget* parent)
    : CPage(parent) {
    Build(std::move(chineseFaces), std::move(englishFaces));
}

void CPage2::Build(std::vector<std::wstring> chineseFaces, std::vector<std::wstring> englishFaces) {
    setObjectName(QStringLiteral("fontPage"));
    fontSizeCombo_ = MakeCombo("fontSizeCombo");
    chineseFaceCombo_ = MakeCombo("chineseFaceCombo");
    englishFaceCombo_ = MakeCombo("englishFaceCombo");
    for (const std::wstring& face : chineseFaces) chineseFaceCombo_->addItem(QString::fromStdWString(face));
    for (const std::wstring& face : englishFaces) englishFaceCombo_->addItem(QString::fromStdWString(face));
    // Kept for the dialog's layout; the page neither shows nor reads them.
    chineseBoldCheck_ = new QCheckBox(QStringLiteral("中文字体加粗"));
    chineseBoldCheck_->setObjectName(QStringLiteral("chineseBoldCheck"));
    englishBoldCheck_ = new QCheckBox(QStringLiteral("英文字体加粗"));
    englishBoldCheck_->setObjectName(QStringLiteral("englishBoldCheck"));
    countCombo_ = MakeCombo("candidateCountCombo");
    // The candidate count starts on the library's default count until a skin is shown.
    FillNumbers(countCombo_, skinedit::kCandidateCounts);
    countCombo_->setCurrentIndex(countCombo_->findData(skinedit::kDefaultCandidateCount));
    previewSizeCombo_ = MakeCombo("previewSizeCombo");
    stretchCheck_ = new QCheckBox(QStringLiteral("随字体缩放"));
    stretchCheck_->setObjectName(QStringLiteral("stretchWithFontCheck"));
    // Sizes are filled before any signal is connected, so filling can't start a handler.
    FillFontSizes();

    auto* fontForm = new QFormLayout;
    fontForm->addRow(QStringLiteral("字体大小"), fontSizeCombo_);
    fontForm->addRow(QStringLiteral("中文字体"), chineseFaceCombo_);
    fontForm->addRow(QStringLiteral("英文字体"), englishFaceCombo_);
    fontForm->addRow(chineseBoldCheck_);
    fontForm->addRow(englishBoldCheck_);
    chineseBoldCheck_->hide();
    englishBoldCheck_->hide();

    auto* colorForm = new QFormLayout;
    // swatches_ is filled in the same order as Swatches(), and FillControls pairs them by index.
    for (const SwatchRow& row : Swatches()) {
        auto* swatch = new CColorStatic;
        swatch->setObjectName(QString::fromLatin1(row.objectName));
        swatch->setText(QStringLiteral("设置"));
        swatch->setAccessibleName(QString::fromUtf8(row.label));
        swatch->setFixedSize(72, 22);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setFocusPolicy(Qt::NoFocus);
        swatches_.push_back(swatch);
        // `row` is a reference into the static table, so it stays valid whenever the click
        // arrives.
        connect(swatch, &CColorStatic::clicked, this, [this, &row] { EditColor(row); });
        if (row.visible) {
            colorForm->addRow(QString::fromUtf8(row.label), swatch);
        } else {
            // Hidden rows still get a swatch so the index pairing holds; parenting it to the page
            // gives it an owner outside any layout.
            swatch->setParent(this);
            swatch->hide();
        }
    }

    auto* previewForm = new QFormLayout;
    previewForm->addRow(QStringLiteral("候选个数"), countCombo_);
    previewForm->addRow(QStringLiteral("字体大小"), previewSizeCombo_);
    previewForm->addRow(stretchCheck_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(MakeGroup(QStringLiteral("字体设置"), fontForm));
    layout->addWidget(MakeGroup(QStringLiteral("颜色设置"), colorForm));
    layout->addWidget(MakeGroup(QStringLiteral("预览区设置"), previewForm));
    layout->addStretch();

    // Connected after every control is filled and laid out, so only later index changes reach the
    // handlers.
    connect(fontSizeCombo_, &QComboBox::currentIndexChanged, this, [this] { OnFontSizeChosen(); });
    connect(chineseFaceCombo_, &QComboBox::currentIndexChanged, this, [this] { OnFaceChosen(true); });
    connect(englishFaceCombo_, &QComboBox::currentIndexChanged, this, [this] { OnFaceChosen(false); });
    connect(previewSizeCombo_, &QComboBox::currentIndexChanged, this, [this] { OnPreviewSizeChosen(); });
    connect(countCombo_, &QComboBox::currentIndexChanged, this, [this] { OnCountChosen(); });
    connect(stretchCheck_, &QCheckBox::clicked, this, [this](bool checked) { OnStretchClicked(checked); });
}

void CPage2::FillFontSizes() {
    const CFillGuard guard(this);
    FillNumbers(fontSizeCombo_, skinedit::kFontSizes);
    FillNumbers(previewSizeCombo_, skinedit::kFontSizes);
}

// Null when there is no container, no skin, or no candidate window, and each handler then does
// nothing.
preview::CCandidateWin* CPage2::Window() const {
    CSkin* skin = Container() ? Container()->GetSkin() : nullptr;
    return skin ? skin->GetCandidateWin() : nullptr;
}

void CPage2::Reload() { PostReload(); }

// Only edits that touch the candidate part make the page read its values again.
void CPage2::OnSkinEdited(unsigned parts) {
    if (parts & skinedit::kPartCandidate) PostSync(kSyncAfterEdit);
}

void CPage2::showEvent(QShowEvent* event) {
    CPage::showEvent(event);
    PostSync(kSyncAfterEdit);
}

// Zero means nothing to sync. Any other request except the after-edit one also asks the panels to
// refresh.
void CPage2::OnSync(int what) {
    if (what == 0) return;
    FillControls();
    // After an edit the frame has told the panels what to draw again.
    if (what != kSyncAfterEdit) PostPanelSync(kPanelRefresh);
}

// The 0xFFFFFF mask drops the top byte, which holds the colour's opacity, before a swatch shows
// it. The English face comes from the Comp font and the Chinese face from the Cand font, through
// the one reused string.
void CPage2::FillControls() {
    preview::CCandidateWin* window = Window();
    if (!window) return;
    const CFillGuard guard(this);
    for (size_t i = 0; i < swatches_.size(); ++i) {
        DWORD colour = 0;
        window->GetColor(Swatches()[i].shown, &colour);
        swatches_[i]->SetColor(colour & 0xFFFFFF);
    }
    std::wstring face;
    window->GetFontFace(preview::CandidateFont::Comp, &face);
    ShowFace(englishFaceCombo_, QString::fromStdWString(face));
    ShowNumber(fontSizeCombo_, window->GetSkinFontSize());
    ShowNumber(previewSizeCombo_, static_cast<int>(window->GetFontSize()));
    window->GetFontFace(preview::CandidateFont::Cand, &face);
    ShowFace(chineseFaceCombo_, QString::fromStdWString(face));
    // GetSkin is not null here, since the window was found through it.
    ShowNumber(countCombo_, Container()->GetSkin()->PreviewCandidateCount());
    stretchCheck_->setChecked(window->GetStretchWithFont() != 0);
}

void CPage2::Push(std::unique_ptr<skinedit::CSkinEdit> edit) {
    // A change the model did not take is taken back from the controls too.
    if (!Container() || !Container()->PushEdit(std::move(edit))) PostSync(kSyncAfterEdit);
}

void CPage2::OnFontSizeChosen() {
    preview::CCandidateWin* window = Window();
    const int size = fontSizeCombo_->currentData().toInt();
    // Equal values push nothing, so a list that only shows the model's value never becomes an
    // edit.
    if (!window || size == window->GetSkinFontSize()) return;
    // The preview size follows the skin's size: the edit draws the preview at it.
    Push(skinedit::MakeSetSkinFontSize(window, size));
}

void CPage2::OnFaceChosen(bool chinese) {
    preview::CCandidateWin* window = Window();
    if (!window) return;
    const std::wstring face = (chinese ? chineseFaceCombo_ : englishFaceCombo_)->currentText().toStdWString();
    std::wstring current;
    window->GetFontFace(chinese ? preview::CandidateFont::Cand : preview::CandidateFont::Comp, &current);
    // Compares the chosen entry's text with the window's face, so selecting the made entry that
    // shows the skin's own face pushes nothing.
    if (face == current) return;
    Push(chinese ? skinedit::MakeSetChineseFace(window, face) : skinedit::MakeSetEnglishFace(window, face));
}

void CPage2::OnPreviewSizeChosen() {
    preview::CCandidateWin* window = Window();
    const int size = previewSizeCombo_->currentData().toInt();
    if (!window || size == window->GetFontSize()) return;
    Push(skinedit::MakeSetPreviewFontSize(window, size));
}

void CPage2::OnCountChosen() {
    CSkin* skin = Container() ? Container()->GetSkin() : nullptr;
    const int count = countCombo_->currentData().toInt();
    // A zero or negative count, for example from an entry without numeric data, is ignored.
    if (!skin || !skin->GetCandidateWin() || count <= 0 || count == skin->PreviewCandidateCount()) return;
    Push(skinedit::MakeSetPreviewCandidateCount(count));
}

void CPage2::OnStretchClicked(bool checked) {
    preview::CCandidateWin* window = Window();
    if (!window) return;
    // clicked fires only on user action, not on setChecked, so FillControls' update never comes
    // back here as an edit.
    Push(skinedit::MakeSetCandidateAttributes(window, {{"stretchWithFont", checked ? L"1" : L"0"}},
                                              std::nullopt, L"修改随字体缩放", false));
}

void CPage2::EditColor(const SwatchRow& row) {
    CSkin* skin = Container() ? Container()->GetSkin() : nullptr;
    if (!skin) return;
    preview::CCandidateWin* window = skin->GetCandidateWin();
    // Without a candidate window the dialog still opens on mid grey, 0x808080, but nothing is
    // written.
    DWORD initial = 0x808080;
    if (window) window->GetColor(row.shown, &initial);
    const std::optional<QColor> chosen = Dialogs().ChooseColor(this, ToQColor(initial & 0xFFFFFF));
    if (!chosen || !window) return;
    // Written fully opaque: the swatch gives a colour without opacity, and the skin's colours carry one.
    const std::wstring text = skinedit::OpaqueColorText(FromQColor(*chosen));
    std::vector<std::pair<std::string, std::wstring>> values;
    // One edit writes the same text to every attribute in row.writes, and the undo label is built
    // from the row's label.
    for (CandidateColor which : row.writes) values.emplace_back(AttributeOf(which), text);
    Push(skinedit::MakeSetCandidateAttributes(window, std::move(values), std::nullopt,
                                              L"修改" + QString::fromUtf8(row.label).toStdWString(), false));
}

}  // namespace editor
