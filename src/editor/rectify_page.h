// The quality-check page: it walks the designer through six numbered scenes. For the selected scene it
// shows a description, the points to check and, in red, what to do when a check fails; the paging buttons
// move between the scenes, and the page's preview panel draws the scene itself.
#pragma once

#include "editor/page.h"

class QFrame;
class QPushButton;

namespace editor {

class CWndRectifyView;

class CPage7 : public CPage {
    Q_OBJECT
public:
    // Check items and remedies wrap within this width.
    static constexpr int kTextWidth = 250;

    explicit CPage7(QWidget* parent = nullptr);

    // Shows the current scene again on the panel.
    void Reload() override;
    void Commit() override {}
    // The page changes nothing in the skin; after an edit the frame refreshes the panel itself.
    void OnSkinEdited(unsigned) override {}

    int Scene() const { return scene_; }
    // "(n/6)", as drawn.
    QString SceneNumberText() const;
    // The scene's check items and remedies as drawn: text, its box on the page, and whether it is red.
    struct DrawnText {
        QString text;
        QRect box;
        bool remedy = false;
    };
    std::vector<DrawnText> CheckTexts() const;

protected:
    void OnSync(int) override {}
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PostSceneChanged();
    void OnSceneChanged();
    CWndRectifyView* View() const;

    int scene_ = 1;
    QFrame* descriptionFrame_;
    QFrame* pagingFrame_;
    QFrame* checksFrame_;
    QPushButton* previousButton_;
    QPushButton* nextButton_;
};

}  // namespace editor
