// The controls of a selected button that the status bar page and the candidate window pages share: the
// alignment list, the coordinate fields (typed offsets from the alignment's anchor, held within ± a limit,
// with arrows), the size shown, and one row per mouse state with its picture and a "设置" button. The
// fields take what is typed and say what the designer asked for; the pages turn it into edits.
#pragma once

#include <QObject>
#include <QString>
#include <array>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
namespace uifw {
class CKXButton;
}

namespace editor {

class CImageStatic;
class CIntEdit;

class CButtonFields : public QObject {
    Q_OBJECT
public:
    // The rows of the mouse states: label and the state index the model takes.
    struct StateRow {
        const char* label;
        int state;
    };
    static const std::array<StateRow, 6>& StateRows();

    struct Labels {
        QString x, y, width, height;
    };
    // The controls are made for `owner` (the page, which owns them once they are in its layouts); typed
    // coordinates are held within ±`limit`.
    CButtonFields(QWidget* owner, const Labels& labels, int limit);

    // The alignment row, the x and y row and the width and height row.
    QGridLayout* Coordinates() const { return coordinates_; }
    // The six state rows.
    QWidget* States() const { return states_; }

    QComboBox* AlignCombo() const { return alignCombo_; }
    void SetAlignmentVisible(bool visible);
    // The x and y fields with their arrows.
    void SetOffsetsEnabled(bool enabled);
    // Texts that did not change stay as they are, with the caret where the designer types; x and y become
    // the last accepted texts.
    void ShowValues(const QString& x, const QString& y, const QString& width, const QString& height);
    // The button's coordinates, size and alignment, and its pictures of set `kind` in the state rows.
    void ShowButton(uifw::CKXButton* button, int kind);
    int CheckedRow() const;
    // Checks a row without telling (the page shows the state itself).
    void CheckRowQuietly(int row);

signals:
    // A coordinate field took a value (already held within the limit).
    void CoordinateTyped(bool isX, int value);
    // An entry of the alignment list was chosen: its `autoAlignType`.
    void AlignmentChosen(int type);
    void StateChosen(int row);
    // "设置" of a row, or a double click on its picture.
    void PictureRequested(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnCoordinateEdited(bool isX, const QString& text);

    QWidget* owner_;
    int limit_;
    QGridLayout* coordinates_;
    QLabel* alignLabel_;
    QComboBox* alignCombo_;
    CIntEdit* xEdit_;
    CIntEdit* yEdit_;
    QLineEdit* widthEdit_;
    QLineEdit* heightEdit_;
    QWidget* states_;
    std::array<QRadioButton*, 6> stateRadios_{};
    std::array<CImageStatic*, 6> stateImages_{};
    std::array<QPushButton*, 6> stateButtons_{};
    // The last text each coordinate field took.
    QString lastX_, lastY_;
};

}  // namespace editor
