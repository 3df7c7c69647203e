// CKXImage: a picture element, shared by the frames and buttons that show it (reference counted): a
// picture file of the skin package decoded on first need, the vein (the part of the picture used), the
// stretch area dividing the vein into nine cells, and the draw style that stretches or tiles them.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/win32/ref_counted.h"
#include "uifw/element.h"
#include "uifw/events.h"
#include "uifw/iimage.h"
#include "uifw/image_layout.h"

namespace uifw {

class IPaintContext;
struct CKXPaintView;

// While one lives on a thread, still pictures that images of that thread read from the same entry of the same
// package are decoded once: each later image of that entry gets a copy of the first one's picture. Loading a
// window opens one, since its buttons often share picture files. Reload always reads the entry again. Scopes
// nest; the outermost one keeps the pictures.
class CPictureShareScope {
public:
    CPictureShareScope();
    ~CPictureShareScope();
    CPictureShareScope(const CPictureShareScope&) = delete;
    CPictureShareScope& operator=(const CPictureShareScope&) = delete;

private:
    bool outermost_;
};

class CKXImage : public CKXElement, public zuno::RefCounted<> {
public:
    CKXImage();
    ~CKXImage() override;

    HRESULT SetProperties(const PropertyMap& map) override;
    HRESULT GetProperties(PropertyMap& map) override;
    HRESULT ClearProperty(const char* name) override;
    const char* GetTypeName() const override;
    // The creator's count (a loader's or a parent's, handed over with RefPtr::Detach) is a count like any
    // other.
    void DropOwnerReference() override { Release(); }

    virtual HRESULT DrawScaled(int scale, IPaintContext* context, const RECT& dst, bool alphaFlag);
    virtual HRESULT DrawScaledInView(int scale, CKXPaintView* view, const RECT& dst, bool alphaFlag);
    virtual HRESULT DrawInView(CKXPaintView* view, const RECT& dst, bool alphaFlag);
    virtual HRESULT DrawCells(IPaintContext* context, const ImageCellList& cells, bool alphaFlag);
    virtual HBITMAP CopyBitmap();
    virtual HRESULT SetVeinsRect(LONG l, LONG t, LONG r, LONG b);
    virtual HRESULT GetVeinsRect(RECT* out);
    virtual HRESULT SetStretchArea(LONG l, LONG t, LONG r, LONG b);
    virtual HRESULT GetStretchArea(RECT* out);
    virtual HRESULT SetDrawStyle(int style);
    virtual HRESULT GetDrawStyle(int* out);
    virtual HRESULT SetFile(const std::wstring& path);
    virtual HRESULT GetFile(std::wstring* out);
    virtual HRESULT SetBackgroundColor(DWORD colour);
    virtual HRESULT GetBackgroundColor(DWORD* out);
    virtual HRESULT Play();
    virtual HRESULT Stop();

    // The vein's size when a vein is set, else the picture's size.
    HRESULT GetDrawSize(SIZE* out);
    // The picture's region inside `rect`, moved so that rect's top-left corner is at 0,0.
    HRESULT GetRegion(HRGN* out, const RECT& rect);
    bool IsAnimated();
    // The decoded picture (loaded on demand), still owned by this element.
    IImage* GetPicture();
    HRESULT Reload();
    // The (destination, source) pairs for drawing at `scale` per mille into `dst`.
    HRESULT Layout(int scale, const RECT& dst, ImageCellList* cells);
    bool IsPlaying() const { return playing_; }

    // The frame that most recently took this picture; replaces any earlier one.
    void SetSubscriber(IEvent* subscriber) { subscriber_ = zuno::RefPtr<IEvent>::Retain(subscriber); }
    IEvent* GetSubscriber() const { return subscriber_.Get(); }
    // The stub the decoded picture fires its events to.
    IEvent* GetEventStub() const { return agent_.GetStub(); }

private:
    HRESULT OnImageEvent(const std::wstring& name, intptr_t parameter);
    // Decodes the file through the resource file when no picture is held; a picture shared by a live
    // CPictureShareScope is taken from there unless `mayShare` is false.
    void EnsurePicture(bool mayShare = true);
    // A new picture showing the frames of this entry's animation when the package holds them decoded.
    std::unique_ptr<IImage> SharedAnimation();
    // Reads and decodes the entry. A decoded animation is charged to the package's memory for
    // animations, which cuts it when that is short, and becomes the one later pictures of the entry share.
    std::unique_ptr<IImage> DecodeFile();
    void DiscardPicture();
    IImage* PictureAtScale(int scale);
    HRESULT DrawPieces(IPaintContext* context, IImage* picture, const ImageCellList& cells, bool alphaFlag,
                       bool fillBackground);
    RECT DefaultStretchArea() const;

    std::wstring file_;
    std::unique_ptr<IImage> picture_;
    SIZE pictureSize_{0, 0};
    std::optional<RECT> veins_;
    std::optional<RECT> stretch_;
    int drawStyle_ = 0;
    DWORD backgroundColor_ = 0x00FFFFFF;
    bool playing_ = false;
    std::map<int, std::unique_ptr<IImage>> scaled_;
    zuno::RefPtr<IEvent> subscriber_;
    CEventAgent agent_;
};

}  // namespace uifw
