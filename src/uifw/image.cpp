/*
 * Loads a picture entry of the skin package on first need, lays it out as cells and draws those
 * cells. SetFile drops any held picture and decodes the new one. EnsurePicture first tries a copy
 * from the thread's CPictureShareScope map, then frames that the package already holds for an
 * animation, then DecodeFile. DecodeFile tries an animated PNG under the package's memory budget,
 * and otherwise a still bitmap. Layout builds (destination, source) cells from the vein, the
 * stretch area and the draw style. DrawPieces blits or blends each cell, using a copy scaled per
 * mille that scaled_ caches. The decoded picture's events reach OnImageEvent through agent_ and
 * are passed on to the subscriber.
 */
#include "uifw/image.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "imaging/animated_png.h"
#include "imaging/picture_loader.h"
#include "package/storage/entry_name.h"
#include "platform/win32/text.h"
#include "uifw/coord_math.h"
#include "uifw/paint_context.h"
#include "uifw/resource_entry.h"
#include "uifw/win32_aimage.h"
#include "uifw/win32_image.h"

namespace uifw {

namespace {

// The pictures of the thread's outermost CPictureShareScope, by package and entry name.
using SharedPictures = std::map<std::pair<IDBFile*, std::wstring>, std::unique_ptr<IImage>>;
// Null while no CPictureShareScope is open on this thread; only the outermost scope creates and
// deletes the map.
thread_local SharedPictures* t_sharedPictures = nullptr;

// All frames of all animations of one package decoded at a time hold at most this many bytes: an
// animation that would pass it keeps only the frames that fit.
constexpr uint64_t kMaxPackageAnimationBytes = uint64_t{256} << 20;

// What a package keeps for its pictures: the decoded animations, by entry name, while any picture shows
// them (every later picture of the entry shows the same frames), and the bytes their frames take.
class CPackagePictures : public IDBFile::Attachment {
public:
    // Every reader and writer below takes this lock, including the released callback that
    // DecodeFile installs.
    std::mutex mutex;
    // The sum of PixelBytes over the frame sets charged to this package and not yet released.
    uint64_t animationBytes = 0;
    // Weak, so the package never keeps frames alive by itself; SharedAnimation erases an entry
    // that has expired.
    std::map<std::wstring, std::weak_ptr<CWin32AImage::FrameSet>> animations;
};

// Names that read the same entry from every kind of package ("\\anim.png", "anim.png ") give the same key;
// letter case stays, since a folder package may hold "A.png" beside "a.png".
std::wstring EntryKey(const std::wstring& file) { return zuno::TrimEntryName(file); }

// Width and height are computed in 64 bits so the subtraction cannot overflow. For example, left =
// -2147483648 and right = 2147483647 give 4294967295, which exceeds INT32_MAX, so the rect fails.
bool FitsInt(const RECT& r) {
    return int64_t{r.right} - r.left <= INT32_MAX && int64_t{r.bottom} - r.top <= INT32_MAX;
}

}  // namespace

CKXImage::CKXImage() {
    agent_.SetHandler(
        [this](const std::wstring& name, intptr_t parameter) { return OnImageEvent(name, parameter); });
}

CKXImage::~CKXImage() {
    Destroy();
    DiscardPicture();
}

const char* CKXImage::GetTypeName() const { return "CKXImage"; }

// ---- attributes ----

HRESULT CKXImage::SetProperties(const PropertyMap& map) {
    if (const std::wstring* t = FindPropertyText(map, "file")) SetFile(*t);
    if (const std::wstring* t = FindPropertyText(map, "veinsRect")) {
        const RECT r = ParseRect(*t, veins_.value_or(RECT{0, 0, 0, 0}));
        SetVeinsRect(r.left, r.top, r.right, r.bottom);
    }
    if (const std::wstring* t = FindPropertyText(map, "stretchArea")) {
        const RECT r = ParseRect(*t, stretch_.value_or(RECT{0, 0, 0, 0}));
        SetStretchArea(r.left, r.top, r.right, r.bottom);
    }
    if (const std::wstring* t = FindPropertyText(map, "drawStyle")) SetDrawStyle(ParseInt(*t));
    if (const std::wstring* t = FindPropertyText(map, "backgroundColor")) SetBackgroundColor(ParseColor(*t));
    return CKXElement::SetProperties(map);
}

HRESULT CKXImage::ClearProperty(const char* name) {
    if (name == nullptr) return S_FALSE;
    const std::string_view which(name);
    if (which == "veinsRect") {
        veins_.reset();
    } else if (which == "stretchArea") {
        stretch_.reset();
    } else if (which == "backgroundColor") {
        backgroundColor_ = 0;
    } else {
        return CKXElement::ClearProperty(name);
    }
    return S_OK;
}

HRESULT CKXImage::GetProperties(PropertyMap& map) {
    map["file"] = PropertyValue{file_, nullptr};
    if (veins_) map["veinsRect"] = PropertyValue{FormatRect(*veins_), nullptr};
    RECT stretch;
    // Written when an area was set, or when a picture is already held (the default area). No
    // decode is started here when neither applies.
    if (stretch_ || picture_) {
        GetStretchArea(&stretch);
        map["stretchArea"] = PropertyValue{FormatRect(stretch), nullptr};
    }
    map["drawStyle"] = PropertyValue{FormatInt(drawStyle_), nullptr};
    // Only a colour with a nonzero alpha byte is written, so the default 0x00FFFFFF, which has
    // alpha 0, is left out.
    if ((backgroundColor_ >> 24) != 0)
        map["backgroundColor"] = PropertyValue{FormatColor(backgroundColor_), nullptr};
    return CKXElement::GetProperties(map);
}

HRESULT CKXImage::SetVeinsRect(LONG l, LONG t, LONG r, LONG b) {
    veins_ = RECT{l, t, r, b};
    return S_OK;
}

// Without a vein, *out gets the whole picture (0,0,0,0 when there is none), yet E_FAIL is
// returned. Layout ignores the result and uses the filled rect.
HRESULT CKXImage::GetVeinsRect(RECT* out) {
    if (!out) return E_FAIL;
    if (veins_) {
        *out = *veins_;
        return S_OK;
    }
    EnsurePicture();
    *out = RECT{0, 0, pictureSize_.cx, pictureSize_.cy};
    return E_FAIL;
}

// The middle half of the picture, truncated. A 40x20 picture gives {10,5,30,15}; a 30x30 picture
// gives {7,7,22,22}.
RECT CKXImage::DefaultStretchArea() const {
    return RECT{static_cast<LONG>(pictureSize_.cx * 0.25), static_cast<LONG>(pictureSize_.cy * 0.25),
                static_cast<LONG>(pictureSize_.cx * 0.75), static_cast<LONG>(pictureSize_.cy * 0.75)};
}

HRESULT CKXImage::SetStretchArea(LONG l, LONG t, LONG r, LONG b) {
    stretch_ = RECT{l, t, r, b};
    return S_OK;
}

HRESULT CKXImage::GetStretchArea(RECT* out) {
    if (!out) return E_FAIL;
    if (stretch_) {
        *out = *stretch_;
        return S_OK;
    }
    EnsurePicture();
    if (!picture_) return E_FAIL;
    *out = DefaultStretchArea();
    return S_OK;
}

HRESULT CKXImage::SetDrawStyle(int style) {
    drawStyle_ = style;
    return S_OK;
}

HRESULT CKXImage::GetDrawStyle(int* out) {
    if (!out) return E_FAIL;
    *out = drawStyle_;
    return S_OK;
}

// An unchanged path keeps the current picture. Otherwise the picture and its scaled copies are
// dropped before decoding. An empty path leaves no picture.
HRESULT CKXImage::SetFile(const std::wstring& path) {
    if (path == file_) return S_OK;
    DiscardPicture();
    file_ = path;
    EnsurePicture();
    return S_OK;
}

HRESULT CKXImage::GetFile(std::wstring* out) {
    if (!out) return E_FAIL;
    *out = file_;
    return S_OK;
}

HRESULT CKXImage::SetBackgroundColor(DWORD colour) {
    backgroundColor_ = colour;
    return S_OK;
}

HRESULT CKXImage::GetBackgroundColor(DWORD* out) {
    if (!out) return E_FAIL;
    *out = backgroundColor_;
    // *out is written even when E_FAIL reports an alpha of 0.
    return (backgroundColor_ >> 24) != 0 ? S_OK : E_FAIL;
}

HRESULT CKXImage::Play() {
    playing_ = true;
    return S_OK;
}

HRESULT CKXImage::Stop() {
    playing_ = false;
    return S_OK;
}

// ---- the decoded picture ----

void CKXImage::DiscardPicture() {
    // The scaled copies are cleared with the picture they were made from.
    scaled_.clear();
    picture_.reset();
    pictureSize_ = SIZE{0, 0};
}

CPictureShareScope::CPictureShareScope() : outermost_(t_sharedPictures == nullptr) {
    if (outermost_) t_sharedPictures = new SharedPictures;
}

CPictureShareScope::~CPictureShareScope() {
    // Only the outermost scope deletes the map, so pictures cached while an inner scope was open
    // stay until the outer one ends.
    if (!outermost_) return;
    delete t_sharedPictures;
    t_sharedPictures = nullptr;
}

void CKXImage::EnsurePicture(bool mayShare) {
    // A failed decode leaves picture_ null, so every later call tries again.
    if (picture_ || file_.empty()) return;
    SharedPictures* shared = mayShare ? t_sharedPictures : nullptr;
    // The key uses file_ exactly as written, not EntryKey, so "anim.png" and "\\anim.png" are
    // separate entries in the scope's map.
    const auto key = std::make_pair(ResourceFile().Get(), file_);
    std::unique_ptr<IImage> picture;
    if (shared) {
        const auto it = shared->find(key);
        // When Clone gives nothing, the entry is decoded afresh.
        if (it != shared->end()) picture = it->second->Clone();
    }
    if (!picture && mayShare) picture = SharedAnimation();
    if (!picture) picture = DecodeFile();
    if (!picture) return;
    int w = 0, h = 0;
    // A picture that cannot report its size is dropped, as if the decode had failed.
    if (FAILED(picture->GetSize(&w, &h))) return;
    // Animated pictures are shared by the package for as long as any picture shows them, not by the scope.
    if (shared && !shared->count(key) && !dynamic_cast<CWin32AImage*>(picture.get())) {
        if (std::unique_ptr<IImage> copy = picture->Clone()) shared->emplace(key, std::move(copy));
    }
    picture_ = std::move(picture);
    pictureSize_ = SIZE{w, h};
    // Each newly held picture fires its events to this element's stub.
    picture_->SetEventSink(agent_.GetStub());
}

std::unique_ptr<IImage> CKXImage::SharedAnimation() {
    IDBFile* package = ResourceFile().Get();
    if (!package) return nullptr;
    const std::shared_ptr<CPackagePictures> pictures = package->Attached<CPackagePictures>();
    std::shared_ptr<CWin32AImage::FrameSet> frames;
    {
        std::lock_guard<std::mutex> lock(pictures->mutex);
        // EntryKey trims the name, so differently spelled names of one entry find the same frames.
        const auto it = pictures->animations.find(EntryKey(file_));
        if (it == pictures->animations.end()) return nullptr;
        frames = it->second.lock();
        // An entry whose frames were all released is removed, and the entry is decoded again.
        if (!frames) pictures->animations.erase(it);
    }
    return frames ? std::make_unique<CWin32AImage>(std::move(frames)) : nullptr;
}

std::unique_ptr<IImage> CKXImage::DecodeFile() {
    std::vector<BYTE> bytes;
    // An empty entry is treated as a failed read.
    if (FAILED(ReadResourceEntry(ResourceFile().Get(), file_, &bytes)) || bytes.empty()) return nullptr;
    const DWORD size = static_cast<DWORD>(bytes.size());
    std::unique_ptr<IImage> picture;
    {
        IDBFile* package = ResourceFile().Get();
        const std::shared_ptr<CPackagePictures> pictures =
            package ? package->Attached<CPackagePictures>() : nullptr;
        // With no package there is no limit. Otherwise the rest of the 256 MiB budget is divided
        // by 4 bytes per pixel: with 200 MiB used, 56 MiB remain, which is 14680064 pixels. The
        // min keeps the subtraction from wrapping when the total is over the budget.
        uint64_t pixelsLeft = UINT64_MAX;
        if (pictures) {
            std::lock_guard<std::mutex> lock(pictures->mutex);
            pixelsLeft =
                (kMaxPackageAnimationBytes - std::min(pictures->animationBytes, kMaxPackageAnimationBytes)) /
                4;
        }
        AnimatedPngFrames frames;
        // Any failure here, or in TakeFrames, falls through to the still-bitmap path below.
        if (SUCCEEDED(LoadAnimatedPng(bytes.data(), size, &frames, pixelsLeft))) {
            auto animated = std::make_unique<CWin32AImage>();
            if (SUCCEEDED(animated->TakeFrames(&frames))) {
                if (pictures) {
                    // The package's account: charged now, paid back when the last picture showing the
                    // frames lets them go. A reload replaces the shared frames for the pictures to come.
                    const std::shared_ptr<CWin32AImage::FrameSet>& decoded = animated->Frames();
                    const uint64_t used = decoded->PixelBytes();
                    // Repays exactly what was charged, clamped at zero. The callback holds the
                    // package record alive until then.
                    decoded->released = [pictures, used] {
                        std::lock_guard<std::mutex> lock(pictures->mutex);
                        pictures->animationBytes -= std::min(used, pictures->animationBytes);
                    };
                    std::lock_guard<std::mutex> lock(pictures->mutex);
                    pictures->animationBytes += used;
                    // Replaces any earlier frames for the entry; pictures already showing them
                    // keep their own reference.
                    pictures->animations[EntryKey(file_)] = decoded;
                }
                picture = std::move(animated);
            }
        }
    }
    if (!picture) {
        HBITMAP bitmap = LoadPictureFromMemory(size, bytes.data());
        if (bitmap) picture = std::make_unique<CWin32Image>(bitmap);
    }
    return picture;
}

IImage* CKXImage::GetPicture() {
    EnsurePicture();
    return picture_.get();
}

// May decode the entry to find out.
bool CKXImage::IsAnimated() { return dynamic_cast<CWin32AImage*>(GetPicture()) != nullptr; }

HRESULT CKXImage::Reload() {
    DiscardPicture();
    // Skips both the scope's copies and the package's frames, so the entry is read again. An
    // animation decoded here replaces the package's shared frames.
    EnsurePicture(/*mayShare=*/false);
    return picture_ ? S_OK : E_FAIL;
}

HBITMAP CKXImage::CopyBitmap() {
    IImage* p = GetPicture();
    return p ? p->CopyBitmap() : nullptr;
}

// With a vein, the size comes without decoding the picture.
HRESULT CKXImage::GetDrawSize(SIZE* out) {
    if (!out) return E_FAIL;
    if (veins_) {
        // A vein from a skin file may span more than a coordinate can say: the size wraps.
        *out = SIZE{RectWidth(*veins_), RectHeight(*veins_)};
        return S_OK;
    }
    EnsurePicture();
    *out = pictureSize_;
    return picture_ ? S_OK : E_FAIL;
}

// Intersects the picture's opaque region with rect, then shifts it. With rect {10,10,50,50}, a
// pixel at 20,30 ends up at 10,20. The caller deletes the returned region.
HRESULT CKXImage::GetRegion(HRGN* out, const RECT& rect) {
    if (!out) return E_FAIL;
    *out = nullptr;
    IImage* p = GetPicture();
    if (!p) return E_FAIL;
    HRGN region = p->CreateRegion();
    if (!region) return E_FAIL;
    HRGN clip = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    CombineRgn(region, region, clip, RGN_AND);
    DeleteObject(clip);
    OffsetRgn(region, -rect.left, -rect.top);
    *out = region;
    return S_OK;
}

// Scale is per mille, and 1000 is the picture itself. Other scales use a cached clone scaled by
// scale/1000, so 1500 gives 1.5. A failed clone or scale is cached as null, so that scale keeps
// returning null.
IImage* CKXImage::PictureAtScale(int scale) {
    IImage* p = GetPicture();
    if (!p || scale == 1000) return p;
    auto it = scaled_.find(scale);
    if (it == scaled_.end()) {
        std::unique_ptr<IImage> copy = p->Clone();
        if (copy && FAILED(copy->Scale(scale / 1000.0))) copy.reset();
        it = scaled_.emplace(scale, std::move(copy)).first;
    }
    return it->second.get();
}

// ---- layout and drawing ----

HRESULT CKXImage::Layout(int scale, const RECT& dst, ImageCellList* cells) {
    // Cells are laid out from the picture size, the vein (the whole picture if unset), the stretch
    // area (the default if unset) and the draw style.
    if (!cells) return E_FAIL;
    EnsurePicture();
    if (!picture_) return E_FAIL;
    ImageLayoutInput in;
    in.pictureWidth = pictureSize_.cx;
    in.pictureHeight = pictureSize_.cy;
    GetVeinsRect(&in.vein);
    GetStretchArea(&in.stretch);
    in.drawStyle = drawStyle_;
    LayoutImageCells(in, scale, dst, cells);
    return S_OK;
}

HRESULT CKXImage::DrawPieces(IPaintContext* context, IImage* picture, const ImageCellList& cells,
                             bool alphaFlag, bool fillBackground) {
    if (!context || !picture) return E_FAIL;
    const BYTE bgAlpha = static_cast<BYTE>(backgroundColor_ >> 24);
    for (const ImageCell& cell : cells) {
        const RECT d = CellDestination(cell.dst);
        const RECT s = CellSource(cell.src);
        // Empty destination or source cells are skipped.
        if (d.left >= d.right || d.top >= d.bottom || s.left >= s.right || s.top >= s.bottom) continue;
        // Pieces wider or higher than a coordinate can say come only from absurd skin values.
        if (!FitsInt(d) || !FitsInt(s)) continue;
        // Only DrawScaled asks for the background fill, and only a colour with nonzero alpha
        // fills.
        if (fillBackground && bgAlpha != 0) {
            context->FillColorRect(d.left, d.top, d.right - d.left, d.bottom - d.top, backgroundColor_,
                                   bgAlpha);
        }
        // A piece the picture refuses (outside it) is logged by the picture; the others still draw.
        if (alphaFlag) {
            // alphaFlag chooses blending at full constant alpha over a plain blit.
            context->StretchImage(d, picture, s, 255);
        } else {
            context->BlitImageRect(d, picture, s);
        }
    }
    return S_OK;
}

HRESULT CKXImage::DrawScaled(int scale, IPaintContext* context, const RECT& dst, bool alphaFlag) {
    // An empty destination draws nothing and counts as success.
    if (dst.left >= dst.right || dst.top >= dst.bottom) return S_OK;
    ImageCellList cells;
    if (FAILED(Layout(scale, dst, &cells))) return E_FAIL;
    IImage* picture = PictureAtScale(scale);
    if (!picture) return E_FAIL;
    return DrawPieces(context, picture, cells, alphaFlag, true);
}

HRESULT CKXImage::DrawScaledInView(int scale, CKXPaintView* view, const RECT& dst, bool alphaFlag) {
    if (!view) return E_FAIL;
    // The view converts dst into the coordinates of its paint context.
    return DrawScaled(scale, view->context, view->ToContext(dst), alphaFlag);
}

HRESULT CKXImage::DrawInView(CKXPaintView* view, const RECT& dst, bool alphaFlag) {
    if (!view) return E_FAIL;
    const RECT d = view->ToContext(dst);
    if (d.left >= d.right || d.top >= d.bottom) return S_OK;
    ImageCellList cells;
    // Always lays out at scale 1000. Unlike DrawScaled, a missing picture here is not an error.
    if (FAILED(Layout(1000, d, &cells))) return S_OK;
    return DrawCells(view->context, cells, alphaFlag);
}

HRESULT CKXImage::DrawCells(IPaintContext* context, const ImageCellList& cells, bool alphaFlag) {
    IImage* picture = GetPicture();
    if (!picture) return S_OK;
    return DrawPieces(context, picture, cells, alphaFlag, false);
}

// ---- events ----

HRESULT CKXImage::OnImageEvent(const std::wstring& name, intptr_t) {
    // Without a subscriber the event is not handled.
    if (!subscriber_) return S_FALSE;
    // The subscriber may drop this picture while handling the event.
    const auto self = zuno::RefPtr<CKXImage>::Retain(this);
    zuno::RefPtr<IEvent> subscriber = subscriber_;
    const intptr_t me = reinterpret_cast<intptr_t>(this);
    // Names are compared ignoring ASCII case. An animation step is passed on as an image update,
    // and a stop as a stop, each with this image's address as the parameter.
    if (win32::EqualsNoCaseAscii(name, kEventAnimationAdvanced))
        return subscriber->Fire(kEventImageUpdate, me);
    if (win32::EqualsNoCaseAscii(name, kEventAnimationStop)) return subscriber->Fire(kEventAnimationStop, me);
    return S_FALSE;
}

}  // namespace uifw
