/*
 * Forwards scene choice, measuring, the colour cycle and drawing to the scene painter, and adds
 * only scrolling, focus and tips. Before each paint, show or sync, FollowSkin gives the painter
 * the open skin's windows. Each paint draws into an off-screen surface the size of the client area
 * and copies it opaque onto the panel. The painter's content size goes to the scroll base, which
 * relays out. Showing resumes the colour cycle and hiding suspends it, matching the suspend done
 * at construction.
 */
#include "editor/rectify_view.h"

#include <QPainter>

#include "editor/bitmap_image.h"
#include "editor/container.h"
#include "preview/scene_painter.h"
#include "skin/skin.h"

namespace editor {

CWndRectifyView::CWndRectifyView(IContainer* container, QWidget* parent)
    : CScrollWnd(parent),
      container_(container),
      painter_(std::make_unique<preview::CScenePainter>(nullptr, nullptr)) {
    setObjectName(QStringLiteral("rectifyPanel"));
    setAccessibleName(QStringLiteral("检错"));
    setFocusPolicy(Qt::StrongFocus);
    // Registers the panel as host before any container path is known; FollowSkin repeats this with
    // the document path once a container exists.
    painter_->SetHost(this, {});
    // A widget is made hidden: the colour cycle waits until the panel is shown.
    painter_->SuspendCycle();
}

CWndRectifyView::~CWndRectifyView() = default;

int CWndRectifyView::Scene() const { return painter_->Scene(); }

COLORREF CWndRectifyView::Background() const { return painter_->Background(); }

void CWndRectifyView::FollowSkin() {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    painter_->SetWindows(skin ? skin->GetStatusWin() : nullptr, skin ? skin->GetCandidateWin() : nullptr);
    if (container_) painter_->SetHost(this, container_->DocumentPath().toStdWString());
}

void CWndRectifyView::PostSceneShow(int scene) {
    // The queued call is dropped if the panel is destroyed first, and several posts run in the
    // order they were made.
    QMetaObject::invokeMethod(
        this, [this, scene] { ShowScene(scene); }, Qt::QueuedConnection);
}

void CWndRectifyView::ShowScene(int scene) {
    FollowSkin();
    painter_->ShowScene(scene);
    const SIZE content = painter_->ContentSize();
    SetContentSize(content.cx, content.cy);
    // A hidden panel (a new skin opened on another tab) leaves the focus where it is.
    if (isVisible()) setFocus();
}

void CWndRectifyView::StopPreview() { painter_->StopPreviews(); }

void CWndRectifyView::InvalidatePreview() { update(); }

void CWndRectifyView::OnPageSync(int what) {
    // The scenes draw no part of the skin's information record; any other change may move or resize them.
    if ((static_cast<unsigned>(what) & ~unsigned(skinedit::kPartInfo)) == 0) return;
    FollowSkin();
    // Remeasuring comes before reading the size, since a skin change can resize the scene.
    painter_->Remeasure();
    const SIZE content = painter_->ContentSize();
    SetContentSize(content.cx, content.cy);
    update();
}

void CWndRectifyView::showEvent(QShowEvent* event) {
    CScrollWnd::showEvent(event);
    painter_->ResumeCycle();
}

void CWndRectifyView::hideEvent(QHideEvent* event) {
    CScrollWnd::hideEvent(event);
    painter_->SuspendCycle();
}

void CWndRectifyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    // A surface is made again only when the client size changes, and otherwise reused.
    if (!surface_ || surface_->Width() != client.width() || surface_->Height() != client.height())
        surface_ = std::make_unique<CDrawSurface>(client.width(), client.height());
    if (surface_->IsValid()) {
        FollowSkin();
        const QPoint origin = PaintOrigin();
        painter_->PaintView(surface_->DC(), RECT{0, 0, client.width(), client.height()},
                            POINT{origin.x(), origin.y()});
        painter.drawImage(client.topLeft(), surface_->OpaqueImage());
    }
    // Tips are drawn over the scene, and also when the surface could not be made.
    DrawTips(painter);
}

}  // namespace editor
