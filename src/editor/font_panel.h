// The preview panel of the font and colour tab: the horizontal candidate window above the vertical one,
// 20 pixels from the panel's edges and from each other, centred when the panel is larger than they are
// and scrolled when it is smaller. The two pictures are the skin's own renderings, blended onto white;
// they are rendered again only after a change of the candidate window.
#pragma once

#include <memory>
#include <type_traits>

#include "editor/panel_wnd.h"
#include "platform/win32/gdi.h"

class CSkin;

namespace editor {

class IContainer;
class CDrawSurface;

class CWndSkinFont : public CPanelWnd {
    Q_OBJECT
public:
    explicit CWndSkinFont(IContainer* container, QWidget* parent = nullptr);
    ~CWndSkinFont() override;

    // The two preview rectangles in client coordinates before scrolling, and the content around them, as
    // the last relayout left them.
    QRect HorizontalRect() const { return horizontal_; }
    QRect VerticalRect() const { return vertical_; }
    QRect ContentRect() const { return content_; }
    // How many paints rendered the candidate window anew.
    int RenderCount() const { return renderCount_; }

protected:
    void OnPageSync(int what) override;
    void OnRelayout() override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct BitmapDeleter {
        void operator()(HBITMAP bitmap) const;
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;
    struct Placement {
        QPoint scroll;
        QRect horizontal, vertical;
        bool operator==(const Placement&) const = default;
    };
    void Compose(const Placement& placement);

    IContainer* container_;
    QRect horizontal_, vertical_, content_;
    Bitmap renderH_, renderV_;
    // The renderings show the model as it is now: cleared by every refresh and relayout.
    bool rendersCurrent_ = false;
    // The off-screen picture, white with the renderings blended in at `composed_`.
    std::unique_ptr<CDrawSurface> surface_;
    bool surfaceCurrent_ = false;
    Placement composed_;
    int renderCount_ = 0;
};

}  // namespace editor
