// The font and colour page: the candidate window's font size and its Chinese and Latin faces, its text
// colours (eight swatches, two of them hidden), "随字体缩放", and the preview settings that no skin file
// holds (the number of sample candidates and the size the preview draws its text at). Every change is one
// edit on the undo stack; the controls show the model and write only what the designer changed.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "editor/page.h"
#include "preview/candidate_win.h"

class QCheckBox;
class QComboBox;

namespace editor {

class CColorStatic;

class CPage2 : public CPage {
    Q_OBJECT
public:
    // The model → controls step after an edit was applied or reverted (the frame refreshes the panels).
    static constexpr int kSyncAfterEdit = 2;

    // One swatch: its label, the colour it shows, the colour attributes a picked colour is written to
    // (the first is the one shown), whether the page shows it, and its control's name.
    struct SwatchRow {
        const char* label;
        preview::CandidateColor shown;
        std::vector<preview::CandidateColor> writes;
        bool visible;
        const char* objectName;
    };
    static const std::vector<SwatchRow>& Swatches();

    // `chineseFaces` and `englishFaces` are the face lists (sorted); by default the installed faces.
    explicit CPage2(QWidget* parent = nullptr);
    CPage2(std::vector<std::wstring> chineseFaces, std::vector<std::wstring> englishFaces,
           QWidget* parent = nullptr);

    void Reload() override;
    // Every change is an edit of the model already: nothing is left to write before a save.
    void Commit() override {}
    void OnSkinEdited(unsigned parts) override;

    // Empties both size lists and fills them with the fixed sizes.
    void FillFontSizes();

protected:
    void OnSync(int what) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build(std::vector<std::wstring> chineseFaces, std::vector<std::wstring> englishFaces);
    preview::CCandidateWin* Window() const;
    void FillControls();
    void Push(std::unique_ptr<skinedit::CSkinEdit> edit);
    void OnFontSizeChosen();
    void OnFaceChosen(bool chinese);
    void OnPreviewSizeChosen();
    void OnCountChosen();
    void OnStretchClicked(bool checked);
    void EditColor(const SwatchRow& row);

    QComboBox* fontSizeCombo_;
    QComboBox* chineseFaceCombo_;
    QComboBox* englishFaceCombo_;
    QCheckBox* chineseBoldCheck_;
    QCheckBox* englishBoldCheck_;
    std::vector<CColorStatic*> swatches_;
    QComboBox* countCombo_;
    QComboBox* previewSizeCombo_;
    QCheckBox* stretchCheck_;
};

}  // namespace editor
