/*
 * Checks an unpacked skin for problems and returns them as findings, each with a severity, a code,
 * a place in the package, a message and, where one applies, a fix action. Checker::Run reads the
 * folder listing, skin.xml and the candidate and status descriptions, collects every picture
 * reference, then runs the picture, unreferenced-entry, bounds, colour, font and contrast checks
 * in a fixed order. Each step sets tag_ so that Add stamps findings with the part they belong to,
 * and Run drops findings of parts not asked for. MakeFixEdit turns a finding's action back into an
 * edit on the open skin, and CheckPackage opens a package file first and then checks it.
 */
#include "skin/skin_check.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "imaging/animated_png.h"
#include "imaging/bitmap32.h"
#include "imaging/picture_limits.h"
#include "imaging/picture_loader.h"
#include "package/format/guid_text.h"
#include "package/format/skin_xml.h"
#include "package/format/xml_text.h"
#include "platform/win32/file.h"
#include "platform/win32/format.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/text.h"
#include "preview/button_catalog.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "skin/stretch_band.h"
#include "uifw/element_xml.h"
#include "uifw/frame.h"
#include "uifw/property_map.h"

namespace skincheck {

namespace {

namespace fs = std::filesystem;

// The version Save writes into skin.xml whatever it said.
constexpr wchar_t kSavedVersion[] = L"2.0.0.1";
// Text and background below this contrast ratio read as one colour.
constexpr double kMinContrast = 3.0;
// A picture counts as much larger than drawn from twice the drawn size on both sides.
constexpr int kOversizeFactor = 2;
// Channel steps below this along a stretched band do not show once stretched.
constexpr int kBandTolerance = 12;

// Folds only ASCII A–Z to lower case and leaves every other character as it is; the result is the
// key for every case-blind lookup (byLower_, files_, referenced_).
std::wstring Lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

// A null pointer gives an empty string, so a missing XML attribute can be passed straight in.
std::wstring Wide(const char* utf8) { return utf8 ? win32::Utf8ToWide(utf8) : std::wstring(); }

// A reference as it names an entry: without leading separators, with forward slashes.
std::wstring EntryOfReference(std::wstring_view ref) {
    std::wstring out(ref);
    // Backslashes become slashes before leading separators are dropped, so "\img\a.png" becomes
    // "img/a.png"; a reference made only of separators gives an empty name.
    std::replace(out.begin(), out.end(), L'\\', L'/');
    const size_t start = out.find_first_not_of(L'/');
    return start == std::wstring::npos ? std::wstring() : out.substr(start);
}

// Reads up to four comma-separated integers, and any missing trailing ones stay 0: "5,6" gives
// {5,6,0,0}. It returns false, leaving *out untouched, only on null text or when not even the
// first number parses.
bool ScanRect(const char* text, RECT* out) {
    int v[4] = {0, 0, 0, 0};
    if (!text || std::sscanf(text, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]) < 1) return false;
    *out = RECT{v[0], v[1], v[2], v[3]};
    return true;
}

std::wstring RectText(const RECT& r) {
    return win32::FormatWide(L"%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
}

// Owns one HBITMAP and deletes it when destroyed; copying is disabled so that DeleteObject runs
// only once per bitmap.
struct BitmapOwner {
    HBITMAP bitmap = nullptr;
    BitmapOwner() = default;
    explicit BitmapOwner(HBITMAP b) : bitmap(b) {}
    BitmapOwner(const BitmapOwner&) = delete;
    BitmapOwner& operator=(const BitmapOwner&) = delete;
    ~BitmapOwner() {
        if (bitmap) DeleteObject(bitmap);
    }
};

// The pixels of a 32-bit section.
struct PixelView {
    const uint8_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    bool topDown = false;
};

// GetObjectW fills the whole DIBSECTION only for a DIB section, so device-dependent bitmaps are
// rejected here, as are sections that are not 32 bits per pixel or have no pixel memory. A
// negative header height marks rows stored top-down.
bool ViewOf(HBITMAP bitmap, PixelView* view) {
    DIBSECTION section{};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) return false;
    if (section.dsBm.bmBitsPixel != 32 || section.dsBm.bmBits == nullptr) return false;
    view->bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    view->width = section.dsBm.bmWidth;
    view->height = section.dsBm.bmHeight;
    view->stride = section.dsBm.bmWidthBytes;
    view->topDown = section.dsBmih.biHeight < 0;
    return true;
}

// One XML description of the package as read for the check.
struct Description {
    std::wstring entry;   // the entry's name in the package, "Candidate.xml"
    std::wstring window;  // the name of the window it describes, "CandidateWin"
    TiXmlDocument doc;
    bool parsed = false;
};

// A picture element of a description.
struct PictureRef {
    const Description* where = nullptr;
    const TiXmlElement* image = nullptr;
    std::wstring element;                 // "BtnCn/normalImg"
    const TiXmlElement* owner = nullptr;  // the named element the picture belongs to
    std::wstring entry;                   // the reference as an entry name
};

// What a referenced entry turned out to be.
struct PictureFile {
    std::wstring actual;  // the entry's name in the package; empty when there is none
    bool exactName = false;
    bool decoded = false;
    int width = 0, height = 0;
    std::shared_ptr<BitmapOwner> bitmap;  // the still picture, for looking at its pixels
    bool animated = false;
    uint32_t frames = 0;
    uint64_t framePixels = 0;
};

// Holds the state of one check: the entry list, the two descriptions, the picture references and
// loaded files, the window sizes and the findings made so far. It is driven only through Run.
class Checker {
public:
    Checker(CSkin& skin, CheckSource source) : skin_(skin), source_(source) {}

    // The order matters. The entry list must exist before any Actual lookup. FromModel replaces a
    // document before pictures are collected, because PictureRefs point into it. Sizes are
    // measured before CheckPictures needs DrawnSize, and CheckPictures fills referenced_ before
    // CheckUnreferenced reads it.
    std::vector<Finding> Run(unsigned parts) {
        parts_ = parts;
        ListEntries();
        tag_ = skinedit::kPartInfo;
        ReadSkinXml();
        tag_ = skinedit::kPartCandidate;
        candidate_.entry = ReadDescription(L"candidate.xml", "CandidateWin", &candidate_);
        tag_ = skinedit::kPartStatusBar;
        status_.entry = ReadDescription(L"status.xml", "StatusWin", &status_);
        if (source_ == CheckSource::Models) {
            FromModel(skin_.GetCandidateWin(), &candidate_);
            FromModel(skin_.GetStatusWin(), &status_);
        }
        CollectPictures(candidate_);
        CollectPictures(status_);
        MeasureWindows();
        CheckPictures();
        // Unreferenced entries belong to both parts, so they survive the filter when either part
        // is asked for.
        tag_ = skinedit::kPartStatusBar | skinedit::kPartCandidate;
        CheckUnreferenced();
        tag_ = skinedit::kPartStatusBar;
        if (parts_ & tag_) CheckStatusBounds();
        tag_ = skinedit::kPartCandidate;
        if (parts_ & tag_) CheckCandidate();
        // What the parts asked for: the cheap checks above ran whole, their findings of other parts go.
        std::erase_if(findings_, [&](const Finding& f) { return (f.parts & parts_) == 0; });
        // A stable sort keeps the order in which the checks ran among findings of equal severity,
        // and orders severities by their enum values.
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const Finding& a, const Finding& b) { return a.severity < b.severity; });
        return std::move(findings_);
    }

private:
    // The empty slot before the part is the fix action; callers fill it through the returned
    // reference, as in Add(...).action = ....
    Finding& Add(Severity severity, const char* code, std::wstring file, std::wstring element, int line,
                 std::wstring message, std::wstring fix = {}) {
        findings_.push_back(Finding{severity,
                                    code,
                                    std::move(file),
                                    std::move(element),
                                    line,
                                    std::move(message),
                                    std::move(fix),
                                    {},
                                    tag_});
        return findings_.back();
    }

    // The description as Save would write it from the model, in place of the file read.
    void FromModel(uifw::CKXElement* model, Description* d) {
        // Runs only on a description whose file parsed. If the model cannot be saved, the file's
        // document stays; if the saved text does not parse or lacks the window, parsed turns false
        // and later checks skip this description.
        if (!d->parsed || !model) return;
        std::string xml;
        if (FAILED(uifw::SaveElementTreeToString(model, &xml))) return;
        d->parsed = SUCCEEDED(zuno::ParseXmlText(xml, &d->doc, nullptr, DescriptionLimits())) &&
                    WindowElement(*d, win32::WideToUtf8(d->window).c_str()) != nullptr;
    }

    // The property is what follows the first '/': "BtnCn/normalImg" gives "normalImg". An element
    // without '/' is kept whole, because npos + 1 wraps to 0.
    static FixAction SetAttribute(const PictureRef& ref, std::string attribute, std::wstring value) {
        FixAction a;
        a.kind = FixAction::Kind::SetAttribute;
        a.window = ref.where->window;
        a.owner = ref.owner ? Wide(ref.owner->Attribute("name")) : std::wstring();
        a.property = ref.element.substr(ref.element.find(L'/') + 1);
        a.attribute = std::move(attribute);
        a.value = std::move(value);
        return a;
    }

    // Every file of the working folder, by its name relative to the folder.
    void ListEntries() {
        // An error while iterating ends the listing silently. Symlinks are skipped, and names use
        // forward slashes, as in "img/a.png".
        const fs::path root(win32::ToNativePath(skin_.WorkingFolder()));
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
            const std::wstring name =
                win32::NativeToWide(it->path().lexically_relative(root).generic_string());
            entries_.push_back(name);
            // When two names differ only in case, emplace keeps the first one met in iteration
            // order, so Actual resolves to that one.
            byLower_.emplace(Lower(name), name);
            sizes_[name] = it->file_size(ec);
        }
        std::sort(entries_.begin(), entries_.end());
    }

    // The entry's name in the package for `name` ignoring letter case; empty when none.
    std::wstring Actual(const std::wstring& name) const {
        const auto it = byLower_.find(Lower(name));
        return it == byLower_.end() ? std::wstring() : it->second;
    }

    bool ReadEntry(const std::wstring& entry, std::string* bytes) {
        // Entries are named inside the resource file with a leading backslash. The buffer it hands
        // back is copied into bytes and freed here.
        zuno::RefPtr<zuno::IDBFile> file = skin_.GetResourceFile();
        BYTE* data = nullptr;
        DWORD length = 0;
        if (!file || FAILED(file->ReadEntry(L"\\" + entry, &data, &length))) return false;
        bytes->assign(reinterpret_cast<const char*>(data), length);
        delete[] data;
        return true;
    }

    // A missing or unreadable skin.xml gives one error and stops. Otherwise a missing or malformed
    // guid and a version that Save will overwrite each become a note.
    void ReadSkinXml() {
        const std::wstring entry = Actual(L"skin.xml");
        std::string bytes;
        const bool read = !entry.empty() && ReadEntry(entry, &bytes);
        // The editor's record is what Save writes (all but the version and the time it stamps then).
        if (read && source_ == CheckSource::Models) bytes = BuildSkinXml(skin_.info);
        if (!read) {
            Add(Severity::Error, code::kFileMissing, L"skin.xml", {}, 0,
                L"包里没有 skin.xml：皮肤的名称、作者和标识都读不到");
            return;
        }
        TiXmlDocument doc;
        std::string why;
        if (FAILED(zuno::ParseXmlText(bytes, &doc, &why))) {
            Add(Severity::Error, code::kFileUnreadable, entry, {}, doc.ErrorRow(),
                L"skin.xml 读不出来：" + Wide(why.c_str()));
            return;
        }
        const TiXmlElement* root = doc.RootElement();
        const TiXmlElement* guid = root->FirstChildElement("guid");
        const std::wstring id = guid ? Wide(guid->Attribute("value")) : std::wstring();
        if (!guid) {
            // Both guid findings carry a RenewGuid action; MakeFixEdit turns it into a freshly
            // generated identifier.
            Add(Severity::Note, code::kGuidInvalid, entry, L"guid", root->Row(),
                L"skin.xml 没有 guid：每次打开都会得到一个新的标识", L"生成新的标识")
                .action.kind = FixAction::Kind::RenewGuid;
        } else if (!IsGuidText(id)) {
            Add(Severity::Note, code::kGuidInvalid, entry, L"guid", guid->Row(),
                L"guid “" + id + L"” 不是 8-4-4-4-12 位十六进制的标识", L"生成新的标识")
                .action.kind = FixAction::Kind::RenewGuid;
        }
        if (const TiXmlElement* version = root->FirstChildElement("version")) {
            const std::wstring value = Wide(version->Attribute("value"));
            if (value != kSavedVersion) {
                Add(Severity::Note, code::kVersionOverwritten, entry, L"version", version->Row(),
                    L"版本 “" + value + L"” 保存时会改为 “" + kSavedVersion + L"”");
            }
        }
    }

    // Accepts exactly 36 characters with dashes at 8, 13, 18 and 23 and ASCII hex digits
    // elsewhere, such as "01234567-89ab-cdef-0123-456789abcdef". The c > 0x7F test rejects any
    // wide character that iswxdigit might accept.
    static bool IsGuidText(const std::wstring& text) {
        if (text.size() != 36) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (c != L'-') return false;
            } else if (!std::iswxdigit(c) || c > 0x7F) {
                return false;
            }
        }
        return true;
    }

    // Returns the name findings should cite: the entry's real spelling when it exists, otherwise
    // the expected name. window is set only when parsing succeeds and the window element is found.
    std::wstring ReadDescription(const wchar_t* name, const char* window, Description* out) {
        const std::wstring entry = Actual(name);
        std::string bytes;
        if (entry.empty() || !ReadEntry(entry, &bytes)) {
            Add(Severity::Error, code::kFileMissing, name, {}, 0,
                std::wstring(L"包里没有 ") + name + L"：输入法画不出这个窗口");
            return name;
        }
        std::string why;
        if (FAILED(zuno::ParseXmlText(bytes, &out->doc, &why, DescriptionLimits()))) {
            Add(Severity::Error, code::kFileUnreadable, entry, {}, out->doc.ErrorRow(),
                entry + L" 读不出来：" + Wide(why.c_str()));
            return entry;
        }
        if (WindowElement(*out, window) == nullptr) {
            Add(Severity::Error, code::kFileUnreadable, entry, {}, out->doc.RootElement()->Row(),
                entry + L" 里没有名为 " + Wide(window) + L" 的窗口描述");
            return entry;
        }
        out->parsed = true;
        out->window = Wide(window);
        return entry;
    }

    // Limits the nesting depth of the description to the depth the element reader accepts.
    static zuno::XmlLimits DescriptionLimits() {
        zuno::XmlLimits limits;
        limits.maxDepth = uifw::kMaxElementXmlDepth;
        return limits;
    }

    // Looks only at direct children of the root and returns the first whose name attribute matches
    // exactly.
    static const TiXmlElement* WindowElement(const Description& d, const char* name) {
        const TiXmlElement* root = d.doc.RootElement();
        if (!root) return nullptr;
        for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* n = e->Attribute("name");
            if (n && std::strcmp(n, name) == 0) return e;
        }
        return nullptr;
    }

    // The line of the element named `name` in `d` (the first one), 0 when there is none.
    static const TiXmlElement* NamedElement(const TiXmlElement* from, const std::string& name) {
        // Searches depth-first, each element before its children and those before its later
        // siblings, so the first match in document order wins.
        for (const TiXmlElement* e = from; e; e = e->NextSiblingElement()) {
            const char* n = e->Attribute("name");
            if (n && name == n) return e;
            if (const TiXmlElement* inner = NamedElement(e->FirstChildElement(), name)) return inner;
        }
        return nullptr;
    }
    // Gives 0 for an unparsed description or an unknown name; findings then carry no line.
    static int LineOf(const Description& d, const std::wstring& name) {
        if (!d.parsed) return 0;
        const TiXmlElement* e = NamedElement(d.doc.RootElement(), win32::WideToUtf8(name));
        return e ? e->Row() : 0;
    }

    void CollectPictures(const Description& d) {
        // Only parsed descriptions are walked, so a missing or unreadable file contributes no
        // references.
        if (!d.parsed) return;
        Walk(d, d.doc.RootElement(), nullptr);
    }

    // Every CKXImage with a non-empty file attribute becomes a reference. Its owner is the nearest
    // enclosing element with a name, and its label joins that owner's name with the parent's tag:
    // an image under <normalImg> inside <CKXButton name="BtnCn"> gives "BtnCn/normalImg". The walk
    // also descends into images' own children.
    void Walk(const Description& d, const TiXmlElement* e, const TiXmlElement* owner) {
        for (; e; e = e->NextSiblingElement()) {
            if (std::strcmp(e->Value(), "CKXImage") == 0) {
                const char* file = e->Attribute("file");
                if (file && *file) {
                    PictureRef ref;
                    ref.where = &d;
                    ref.image = e;
                    ref.owner = owner;
                    ref.entry = EntryOfReference(Wide(file));
                    const TiXmlNode* parent = e->Parent();
                    const std::wstring property =
                        parent && parent->ToElement() ? Wide(parent->Value()) : std::wstring();
                    const std::wstring ownerName = owner ? Wide(owner->Attribute("name")) : std::wstring();
                    ref.element = ownerName.empty() ? property : ownerName + L"/" + property;
                    pictures_.push_back(ref);
                }
            }
            const TiXmlElement* next = e->Attribute("name") ? e : owner;
            Walk(d, e->FirstChildElement(), next);
        }
    }

    // Results are cached by lower-cased name, so references that differ only in case share one
    // load, and exactName reflects the spelling of the first one. actual is cleared when the entry
    // is absent or cannot be read.
    PictureFile& Load(const std::wstring& entry) {
        const std::wstring key = Lower(entry);
        auto it = files_.find(key);
        if (it != files_.end()) return it->second;
        PictureFile& f = files_[key];
        f.actual = Actual(entry);
        f.exactName = f.actual == entry;
        std::string bytes;
        if (f.actual.empty() || !ReadEntry(f.actual, &bytes)) {
            f.actual.clear();
            return f;
        }
        const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
        const DWORD size = static_cast<DWORD>(bytes.size());
        // Frame count and total frame pixels are measured before decoding, so the budget can be
        // judged even when no frame is decoded.
        f.animated = MeasureAnimatedPng(data, size, &f.frames, &f.framePixels);
        HBITMAP still = bytes.empty() ? nullptr : LoadPictureFromMemory(size, data);
        if (still) {
            f.bitmap = std::make_shared<BitmapOwner>(still);
            const SIZE s = Bmp32_GetSize(still);
            f.decoded = true;
            f.width = s.cx;
            f.height = s.cy;
        } else if (f.animated && f.framePixels <= kMaxAnimationPixels) {
            AnimatedPngFrames frames;
            if (SUCCEEDED(LoadAnimatedPng(data, size, &frames))) {
                f.decoded = true;
                f.width = static_cast<int>(frames.width);
                f.height = static_cast<int>(frames.height);
            }
        }
        return f;
    }

    // The windows' sizes at the sample content, and the scale their backgrounds are drawn at.
    void MeasureWindows() {
        // Sizes come from the skin's preview at its sample content.
        statusSize_ = skin_.GetStatusPreviewSize();
        candidateSizeH_ = skin_.GetCandidatePreviewSizeH();
        candidateSizeV_ = skin_.GetCandidatePreviewSizeV();
        if (preview::CCandidateWin* win = skin_.GetCandidateWin()) {
            // candidateScale_ stays 1000 unless the window stretches with its font; the floor of
            // 100 keeps the later division by it positive.
            if (win->GetStretchWithFont() == 1) candidateScale_ = std::max(win->GetFontScale(), 100);
        }
    }

    // The size a picture is drawn at when the skin shows the sample content, in the picture's own scale;
    // none when not known.
    std::optional<SIZE> DrawnSize(const PictureRef& ref) const {
        const std::wstring owner = ref.owner ? Wide(ref.owner->Attribute("name")) : std::wstring();
        const std::wstring property = ref.element.substr(ref.element.find(L'/') + 1);
        // Divides by the scale in thousandths: at scale 1000 a size is unchanged, and at 1500 a
        // 300-pixel width becomes 200.
        auto scaled = [&](SIZE s, int scale) {
            return SIZE{static_cast<LONG>(int64_t{s.cx} * 1000 / scale),
                        static_cast<LONG>(int64_t{s.cy} * 1000 / scale)};
        };
        // Known sizes are the status bar background, the candidate window's horizontal and
        // vertical backgrounds, and a button's rect; any other picture has none, and callers then
        // assume it may stretch.
        if (ref.where == &status_ && owner == L"StatusWin" && property == L"bkground") return statusSize_;
        if (ref.where == &candidate_ && owner == L"CandidateWin") {
            if (property == L"bkgroundH") return scaled(candidateSizeH_, candidateScale_);
            if (property == L"bkgroundV") return scaled(candidateSizeV_, candidateScale_);
        }
        if (ref.owner && std::strcmp(ref.owner->Value(), "CKXButton") == 0) {
            RECT rect{};
            if (ScanRect(ref.owner->Attribute("rect"), &rect)) {
                return SIZE{rect.right - rect.left, rect.bottom - rect.top};
            }
        }
        return std::nullopt;
    }

    // Each reference is checked on its own. A missing, wrongly cased or undecodable file is
    // reported at every reference to it, while the animation budget is reported once per file
    // through budgetReported.
    void CheckPictures() {
        std::set<std::wstring> budgetReported;
        for (const PictureRef& ref : pictures_) {
            // Recorded before the part filter, so entries referenced only by a part not asked for
            // are still not reported as unreferenced.
            referenced_.insert(Lower(ref.entry));
            tag_ = ref.where == &status_ ? skinedit::kPartStatusBar : skinedit::kPartCandidate;
            // Pictures are decoded only for the parts asked for.
            if ((parts_ & tag_) == 0) continue;
            const std::wstring& xml = ref.where->entry;
            const int line = ref.image->Row();
            const std::wstring shown = Wide(ref.image->Attribute("file"));
            PictureFile& f = Load(ref.entry);
            // A missing or undecodable picture ends its checks here, because the later checks need
            // its size or pixels.
            if (f.actual.empty()) {
                Add(Severity::Error, code::kPictureMissing, xml, ref.element, line,
                    L"图片 “" + shown + L"” 不在包里");
                continue;
            }
            if (!f.exactName) {
                // The fix rewrites the reference to the real spelling with a leading backslash,
                // the form ReadEntry also uses.
                Add(Severity::Warning, code::kPictureCase, xml, ref.element, line,
                    L"图片 “" + shown + L"” 只有忽略大小写才找得到包里的 “" + f.actual +
                        L"”：Windows 上的输入法能用，区分大小写的程序找不到",
                    L"引用改为 “\\" + f.actual + L"”")
                    .action = SetAttribute(ref, "file", L"\\" + f.actual);
            }
            if (!f.decoded) {
                Add(Severity::Error, code::kPictureUndecodable, xml, ref.element, line,
                    L"图片 “" + f.actual + L"” 无法解码（" +
                        win32::FormatWide(L"%llu", static_cast<unsigned long long>(sizes_[f.actual])) +
                        L" 字节，不是可读的 PNG、JPEG、BMP、GIF 或 TGA，或超出图片大小限制）");
                continue;
            }
            if (f.animated && f.framePixels > kMaxAnimationPixels && budgetReported.insert(f.actual).second) {
                Add(Severity::Warning, code::kAnimationBudget, f.actual, ref.element, 0,
                    win32::FormatWide(
                        L"动画图片的 %u 帧共 %llu 像素，超过解码上限 %llu 像素：只显示为静态图片", f.frames,
                        static_cast<unsigned long long>(f.framePixels),
                        static_cast<unsigned long long>(kMaxAnimationPixels)));
            }
            // Both checks use the decoded size; the stretch check also needs the still bitmap.
            CheckStretch(ref, f);
            CheckOversized(ref, f);
        }
    }

    void CheckStretch(const PictureRef& ref, const PictureFile& f) {
        // The candidate window draws the background of its orientation; "bkground" is replaced by it
        // whenever the orientation is set, so it is never drawn as itself.
        if (ref.where == &candidate_ && ref.element == L"CandidateWin/bkground") return;
        // Only drawStyle 1 to 4 are looked at; a missing attribute leaves 0 and ends the check.
        int style = 0;
        ref.image->QueryIntAttribute("drawStyle", &style);
        if (style < 1 || style > 4) return;
        const std::wstring& xml = ref.where->entry;
        const int line = ref.image->Row();
        const int w = f.width, h = f.height;
        // Without stretchArea the middle half is taken: a 100×60 picture gives {25,15,75,45}.
        // Unparsable stretchArea text also leaves this default, since ScanRect then does not
        // write.
        RECT area{w / 4, h / 4, w * 3 / 4, h * 3 / 4};
        if (const char* text = ref.image->Attribute("stretchArea")) {
            ScanRect(text, &area);
            if (area.left < 0 || area.top < 0 || area.right > w || area.bottom > h) {
                // Each edge is clamped into the picture: 0,0,120,40 on a 100×60 picture becomes
                // 0,0,100,40, which the fix action writes back.
                const RECT clamped{std::clamp<LONG>(area.left, 0, w), std::clamp<LONG>(area.top, 0, h),
                                   std::clamp<LONG>(area.right, 0, w), std::clamp<LONG>(area.bottom, 0, h)};
                Add(Severity::Error, code::kStretchOutside, xml, ref.element, line,
                    L"拉伸区域 " + RectText(area) + win32::FormatWide(L" 超出图片 %d×%d", w, h),
                    L"拉伸区域改为 " + RectText(clamped))
                    .action = SetAttribute(ref, "stretchArea", RectText(clamped));
                return;
            }
            if (area.right <= area.left || area.bottom <= area.top) {
                Add(Severity::Error, code::kStretchEmpty, xml, ref.element, line,
                    L"拉伸区域 " + RectText(area) + L" 没有可拉伸的宽度或高度");
                return;
            }
        }
        // The cells the layout cuts: the area shrunk by one pixel on every side, at least one pixel wide.
        RECT centre{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
        if (centre.right < centre.left + 1) centre.right = centre.left + 1;
        if (centre.bottom < centre.top + 1) centre.bottom = centre.top + 1;
        PixelView view;
        if (!f.bitmap || !ViewOf(f.bitmap->bitmap, &view)) return;
        // Style 1 stretches both ways, 3 only vertically, 4 only horizontally (the other way tiles); a way
        // the picture is not drawn larger than itself at the sample content does not stretch.
        const std::optional<SIZE> drawn = DrawnSize(ref);
        // With style 1 and a drawn width of 300 for a 200-pixel picture, the horizontal way is
        // checked. When the drawn width is 150, that way is skipped.
        const bool horizontal = (style == 1 || style == 4) && (!drawn || drawn->cx > w);
        const bool vertical = (style == 1 || style == 3) && (!drawn || drawn->cy > h);
        // The horizontal way is tried first; the method returns after the first band found, so a
        // reference gets at most one band warning.
        for (const bool across : {true, false}) {
            if ((across && !horizontal) || (!across && !vertical)) continue;
            const auto change = FindBandChange(view.bits, view.width, view.height, view.stride, view.topDown,
                                               centre, across, kBandTolerance);
            if (!change) continue;
            Add(Severity::Warning, code::kBadBand, xml, ref.element, line,
                win32::FormatWide(L"图片 “%ls” 的%ls拉伸带 %ls 在 (%d,%d) 处变化了 %d 级：拉伸后会被抹成条纹",
                                  f.actual.c_str(), across ? L"横向" : L"纵向", RectText(centre).c_str(),
                                  change->x, change->y, change->difference));
            return;
        }
    }

    // Only button pictures with a parsable rect at least 1×1 are judged. A 20×20 button warns for
    // a 40×40 picture but not for 40×39, because both sides must reach twice the button.
    void CheckOversized(const PictureRef& ref, const PictureFile& f) {
        if (!ref.owner || std::strcmp(ref.owner->Value(), "CKXButton") != 0) return;
        RECT rect{};
        if (!ScanRect(ref.owner->Attribute("rect"), &rect)) return;
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        if (w < 1 || h < 1) return;
        if (f.width >= kOversizeFactor * w && f.height >= kOversizeFactor * h) {
            Add(Severity::Warning, code::kPictureOversized, ref.where->entry, ref.element, ref.image->Row(),
                win32::FormatWide(L"图片 “%ls” 有 %d×%d 像素，按钮只画 %d×%d：包变大，缩小后也会发虚",
                                  f.actual.c_str(), f.width, f.height, w, h));
        }
    }

    // The four description and script names are compared in lower case against whole entry names,
    // so only files at the folder's root are exempt; "img/skin.xml" is still reported.
    void CheckUnreferenced() {
        // Without both descriptions it is not known what the skin references.
        if (!candidate_.parsed || !status_.parsed) return;
        static const wchar_t* const known[] = {L"skin.xml", L"candidate.xml", L"status.xml", L"ui.lua"};
        for (const std::wstring& entry : entries_) {
            const std::wstring lower = Lower(entry);
            if (std::find(std::begin(known), std::end(known), lower) != std::end(known)) continue;
            if (referenced_.count(lower)) continue;
            Add(Severity::Note, code::kUnreferencedEntry, entry, {}, 0,
                win32::FormatWide(L"“%ls”（%llu 字节）没有任何元素引用", entry.c_str(),
                                  static_cast<unsigned long long>(sizes_[entry])));
        }
    }

    // A button's name and its drawn rectangle in window coordinates.
    struct ButtonPlace {
        std::wstring name;
        RECT rect{};
    };

    // The visible buttons of a window whose drawn rectangle (after alignment and layout) leaves the window.
    static std::vector<ButtonPlace> ButtonsOutside(uifw::CKXFrame* window) {
        std::vector<ButtonPlace> out;
        SIZE size{0, 0};
        window->GetSize(&size);
        int count = 0;
        window->GetChildCount(&count);
        for (int i = 0; i < count; ++i) {
            uifw::CKXElement* child = nullptr;
            if (FAILED(window->GetChild(i, &child)) || !child) continue;
            if (std::strcmp(child->GetTypeName(), "CKXButton") != 0) continue;
            auto* frame = dynamic_cast<uifw::CKXFrame*>(child);
            if (!frame || !frame->IsVisible()) continue;
            RECT r{};
            frame->GetRect(&r);
            if (r.left < 0 || r.top < 0 || r.right > size.cx || r.bottom > size.cy) {
                std::wstring name;
                child->GetName(&name);
                out.push_back(ButtonPlace{name, r});
            }
        }
        return out;
    }

    void CheckStatusBounds() {
        preview::CStatusWin* status = skin_.GetStatusWin();
        if (!status || !status_.parsed) return;
        // The bar is rendered before its size and button rectangles are read; drawn only keeps the
        // bitmap so that it is deleted when the method ends.
        BitmapOwner drawn(skin_.RenderStatusBar());
        SIZE size{0, 0};
        status->GetSize(&size);
        for (const ButtonPlace& b : ButtonsOutside(status)) {
            // The status bar page's tips for the button's picture sets say which looks leave the bar.
            std::wstring tips;
            if (const preview::ButtonEntry* entry = preview::FindButtonEntry(b.name.c_str())) {
                for (const preview::ButtonSetEntry& set : entry->sets) {
                    if (!set.boundsTip) continue;
                    std::wstring tip = set.boundsTip;
                    const std::wstring prefix = L"【提示】 ";
                    // The "【提示】 " label is stripped from each tip, and tips are joined with "；".
                    // With no tip the message falls back to naming the button.
                    if (tip.rfind(prefix, 0) == 0) tip.erase(0, prefix.size());
                    tips += (tips.empty() ? L"" : L"；") + tip;
                }
            }
            if (tips.empty()) tips = L"按钮 " + b.name + L" 超出背景边界";
            Add(Severity::Error, code::kButtonOutside, status_.entry, b.name, LineOf(status_, b.name),
                tips + win32::FormatWide(L"：画在 %ls，状态栏只有 %d×%d", RectText(b.rect).c_str(), size.cx,
                                         size.cy));
        }
    }

    // Ties a candidate text colour to the attribute that sets it and to the label used in
    // messages.
    struct TextRole {
        preview::CandidateColor colour;
        const char* attribute;
        const wchar_t* label;
    };

    // Checks text opacity, font faces, buttons and split lines against both orientations, and text
    // contrast in the rendered windows. Contrast is reported once per colour, at its worst
    // orientation.
    void CheckCandidate() {
        preview::CCandidateWin* win = skin_.GetCandidateWin();
        if (!win || !candidate_.parsed) return;
        const int windowLine = LineOf(candidate_, L"CandidateWin");
        const std::wstring& xml = candidate_.entry;

        // The colours text is drawn in.
        static const TextRole roles[] = {
            {preview::CandidateColor::Cand, "clrCand", L"候选文字"},
            {preview::CandidateColor::HilightCand, "clrHilightCand", L"高亮候选文字"},
            {preview::CandidateColor::Comp, "clrComp", L"拼音"},
            {preview::CandidateColor::Half, "clrHalf", L"已转换文字"},
        };
        for (const TextRole& role : roles) {
            DWORD colour = 0;
            win->GetColor(role.colour, &colour);
            const int opacity = static_cast<int>(colour >> 24);
            // The fix keeps the colour and sets its top byte: 0x80FF0000, shown as "0,0,255,128",
            // becomes "0,0,255,255". With the window as owner and no property, MakeFixEdit sets it
            // on the window itself.
            if (opacity != 255) {
                Add(Severity::Warning, code::kTranslucentText, xml, Wide(role.attribute), windowLine,
                    win32::FormatWide(L"%ls颜色 %ls 的不透明度是 %d，不是 "
                                      L"255：文字画得多淡取决于绘制它的程序，可能发淡或看不见",
                                      role.label, ColourText(colour).c_str(), opacity),
                    L"不透明度改为 255")
                    .action = FixAction{
                    FixAction::Kind::SetAttribute,   L"CandidateWin", L"CandidateWin", {}, role.attribute,
                    ColourText(colour | 0xFF000000u)};
            }
        }

        // The candidate font is looked up with the GB2312 character set and the others with the
        // default one, which can lead to a different installed face.
        static const struct {
            preview::CandidateFont font;
            const char* attribute;
            BYTE charset;
        } fonts[] = {{preview::CandidateFont::Cand, "fontCand", GB2312_CHARSET},
                     {preview::CandidateFont::Comp, "fontComp", DEFAULT_CHARSET},
                     {preview::CandidateFont::Num, "fontNum", DEFAULT_CHARSET}};
        for (const auto& font : fonts) {
            std::wstring face;
            win->GetFontFace(font.font, &face);
            if (FaceInstalled(face, font.charset)) continue;
            Add(Severity::Warning, code::kFontMissing, xml, Wide(font.attribute), windowLine,
                L"字体 “" + face + L"” 没有安装，也没有别名指向已安装的字体：预览用替代字体画");
        }

        // Buttons and the split line at the sample content, and the contrast of the text as drawn, in
        // both orientations.
        std::set<std::wstring> reported;
        std::map<std::string, std::pair<double, std::wstring>> worst;
        // Mode 1 renders the horizontal layout and mode 2 the vertical one; size and button
        // rectangles are read again after each render.
        for (const int mode : {1, 2}) {
            BitmapOwner drawn(mode == 1 ? skin_.RenderCandidateH() : skin_.RenderCandidateV());
            SIZE size{0, 0};
            win->GetSize(&size);
            for (const ButtonPlace& b : ButtonsOutside(win)) {
                // A button outside in both orientations is reported once, with the rectangle from
                // the first orientation in which it was found.
                if (!reported.insert(b.name).second) continue;
                const bool split = b.name == L"H_BtnLine" || b.name == L"V_BtnLine";
                Add(Severity::Error, split ? code::kSplitLineOutside : code::kButtonOutside, xml, b.name,
                    LineOf(candidate_, b.name),
                    win32::FormatWide(L"%ls %ls 超出候选窗口边界：画在 %ls，%ls候选窗口只有 %d×%d",
                                      split ? L"分割线" : L"按钮", b.name.c_str(), RectText(b.rect).c_str(),
                                      mode == 1 ? L"横排" : L"竖排", size.cx, size.cy));
            }
            PixelView view;
            if (!ViewOf(drawn.bitmap, &view)) continue;
            for (const TextRole& role : roles) {
                std::vector<FloatRect> rects;
                const auto& records = win->CandidateRecords();
                // The highlighted candidate is the first record and plain candidates are the rest;
                // the pinyin and converted text each have one rectangle.
                switch (role.colour) {
                    case preview::CandidateColor::Cand:
                        for (size_t i = 1; i < records.size(); ++i) rects.push_back(records[i].text);
                        break;
                    case preview::CandidateColor::HilightCand:
                        if (!records.empty()) rects.push_back(records[0].text);
                        break;
                    case preview::CandidateColor::Comp:
                        rects.push_back(win->PinyinRect());
                        break;
                    default:
                        rects.push_back(win->ConvertedRect());
                        break;
                }
                DWORD colour = 0;
                win->GetColor(role.colour, &colour);
                std::wstring background;
                const double ratio = TextContrast(view, rects, colour, &background);
                // A ratio of 0 means the rectangles hold no pixel of the bitmap, so that role
                // gives no contrast in this orientation.
                if (ratio <= 0) continue;
                auto& entry = worst[role.attribute];
                // Keeps, per attribute, the lowest ratio over both orientations together with its
                // message, so the warning cites the worse orientation.
                if (entry.second.empty() || ratio < entry.first) {
                    entry = {ratio, win32::FormatWide(
                                        L"%ls颜色 %ls 与其下的背景 %ls 对比度只有 %.2f:1（%ls，低于 3:1）",
                                        role.label, ColourText(colour).c_str(), background.c_str(), ratio,
                                        mode == 1 ? L"横排" : L"竖排")};
                }
            }
        }
        // Only a worst ratio below kMinContrast becomes a warning, one per text colour.
        for (const TextRole& role : roles) {
            const auto it = worst.find(role.attribute);
            if (it == worst.end() || it->second.first >= kMinContrast) continue;
            Add(Severity::Warning, code::kLowContrast, xml, Wide(role.attribute), windowLine,
                it->second.second);
        }
    }

    // Prints the low byte first, then the next two and the alpha byte last; the same byte order is
    // read as red, green, blue in TextContrast.
    static std::wstring ColourText(DWORD c) {
        return win32::FormatWide(L"%u,%u,%u,%u", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
    }

    // An empty face counts as installed. Otherwise a 16-pixel font of that face and character set
    // is created and counts as installed only if GetFontFile resolves it to a file. Faces are cut
    // to LF_FACESIZE - 1 characters to leave room for the terminator.
    static bool FaceInstalled(const std::wstring& face, BYTE charset) {
        if (face.empty()) return true;
        LOGFONTW log{};
        log.lfHeight = -16;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = charset;
        const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
        std::wmemcpy(log.lfFaceName, face.c_str(), n);
        log.lfFaceName[n] = 0;
        HFONT font = CreateFontIndirectW(&log);
        if (!font) return false;
        std::string path;
        int index = 0;
        const bool found = win32::gdi::GetFontFile(font, &path, &index);
        DeleteObject(font);
        return found;
    }

    // The sRGB relative luminance of 0–255 channels, from 0 for black to 1 for white.
    static double Luminance(double r, double g, double b) {
        auto lin = [](double c) {
            c /= 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    }
    // Ranges from 1 for equal luminance to 21 for white on black: (1 + 0.05) / (0 + 0.05).
    static double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

    // The contrast of text in `colour` with the background it is drawn on, measured in the rendered window
    // (over white, as the editor shows it): of the pixels inside the text's rectangles, the glyphs are those
    // closest to the text colour; the background is taken at the three-quarter mark of their contrast with
    // the text, so the glyphs themselves (never three quarters of their box) do not count. 0 when the
    // rectangles hold no pixel.
    static double TextContrast(const PixelView& view, const std::vector<FloatRect>& rects, DWORD colour,
                               std::wstring* background) {
        const double text = Luminance(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        struct Sample {
            double ratio;
            int r, g, b;
        };
        std::vector<Sample> samples;
        for (const FloatRect& f : rects) {
            // Rectangle edges are truncated to integers and clipped to the bitmap, so a rectangle
            // wholly outside it yields no samples.
            const int left = std::max(0, static_cast<int>(f.left)),
                      top = std::max(0, static_cast<int>(f.top));
            const int right = std::min(view.width, static_cast<int>(f.right));
            const int bottom = std::min(view.height, static_cast<int>(f.bottom));
            for (int y = top; y < bottom; ++y) {
                const uint8_t* row =
                    view.bits + static_cast<ptrdiff_t>(view.topDown ? y : view.height - 1 - y) * view.stride;
                for (int x = left; x < right; ++x) {
                    const uint8_t* p = row + x * 4;
                    // Premultiplied over white.
                    const int r = p[2] + 255 - p[3], g = p[1] + 255 - p[3], b = p[0] + 255 - p[3];
                    samples.push_back(Sample{Contrast(text, Luminance(r, g, b)), r, g, b});
                }
            }
        }
        if (samples.empty()) return 0;
        // With 100 samples, at is 75, so the 76th lowest ratio is picked; nth_element orders only
        // enough to place that one sample.
        const size_t at = samples.size() * 3 / 4;
        std::nth_element(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(at), samples.end(),
                         [](const Sample& a, const Sample& b) { return a.ratio < b.ratio; });
        const Sample& s = samples[at];
        *background = win32::FormatWide(L"%d,%d,%d", s.r, s.g, s.b);
        return s.ratio;
    }

    CSkin& skin_;
    CheckSource source_;
    // The parts asked for in this run; checks and decoding of other parts are skipped or their
    // findings dropped.
    unsigned parts_ = skinedit::kPartAll;
    unsigned tag_ = skinedit::kPartNone;  // the part the findings being made belong to
    std::vector<Finding> findings_;
    std::vector<std::wstring> entries_;
    // Lower-cased entry name to the entry's real name, as filled by ListEntries.
    std::map<std::wstring, std::wstring> byLower_;
    SIZE statusSize_{0, 0}, candidateSizeH_{0, 0}, candidateSizeV_{0, 0};
    // Thousandths; 1000 draws the backgrounds at their own size.
    int candidateScale_ = 1000;
    std::map<std::wstring, uint64_t> sizes_;
    Description candidate_, status_;
    std::vector<PictureRef> pictures_;
    // Keyed by lower-cased entry name, one load for all references that differ only in case.
    std::map<std::wstring, PictureFile> files_;
    // Lower-cased names of every referenced entry, across both descriptions.
    std::set<std::wstring> referenced_;
};

}  // namespace

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            return "note";
    }
    // Reached only for a value outside the three listed severities.
    return "error";
}

std::vector<Finding> CheckSkin(CSkin& skin, CheckSource source, unsigned parts) {
    // A fresh Checker for each call, since Run moves its findings out.
    return Checker(skin, source).Run(parts);
}

std::vector<Finding> CheckPackage(const std::wstring& path, const std::wstring& tempFolder) {
    auto unreadable = [](std::wstring why) {
        return std::vector<Finding>{Finding{Severity::Error,
                                            code::kPackageUnreadable,
                                            {},
                                            {},
                                            0,
                                            L"皮肤包打不开：" + std::move(why),
                                            {},
                                            {},
                                            skinedit::kPartAll}};
    };
    std::error_code ec;
    // Any error reading the status leaves no existing file, so it is reported as missing.
    const fs::file_status status = fs::status(win32::ToNativePath(path), ec);
    if (!fs::exists(status)) return unreadable(L"文件不存在");
    if (fs::is_directory(status)) return unreadable(L"这是一个文件夹，不是皮肤包");
    if (!fs::is_regular_file(status)) return unreadable(L"不是普通文件");
    CSkin skin;
    if (!tempFolder.empty()) skin.SetTempFolder(tempFolder);
    // Every failure to open gives the same single finding, tagged with all parts so no part filter
    // drops it.
    if (FAILED(skin.Open(path))) {
        return unreadable(L"不是 ZIP 或复合文档皮肤包，已损坏，或解包后超出大小限制");
    }
    return CheckSkin(skin);
}

// Returns null whenever the action cannot be applied: an unknown kind, a failed identifier, an
// unknown window, an owner that is not found, or a property without an element.
std::unique_ptr<skinedit::CSkinEdit> MakeFixEdit(CSkin& skin, const Finding& finding) {
    const FixAction& a = finding.action;
    const std::wstring label = L"修复 " + finding.fix;
    if (a.kind == FixAction::Kind::RenewGuid) {
        std::wstring id = CreateGuidString();
        if (id.empty()) return nullptr;
        return skinedit::MakeSetInfoField(SkinInfoField::Guid, std::move(id));
    }
    if (a.kind != FixAction::Kind::SetAttribute) return nullptr;
    uifw::CKXElement* window = nullptr;
    unsigned parts = skinedit::kPartNone;
    if (a.window == L"StatusWin") {
        window = skin.GetStatusWin();
        parts = skinedit::kPartStatusBar;
    } else if (a.window == L"CandidateWin") {
        window = skin.GetCandidateWin();
        parts = skinedit::kPartCandidate;
    }
    if (!window) return nullptr;
    uifw::CKXElement* element = window;
    // An owner equal to the window's name, as the contrast fix sets it, means the window itself
    // and skips the search.
    if (a.owner != a.window && FAILED(window->FindElement(a.owner, &element))) return nullptr;
    if (!a.property.empty()) {
        uifw::PropertyMap map;
        // The property names a child element, such as normalImg, that holds the attribute; the
        // edit is aimed at that element.
        element->GetProperties(map);
        const auto it = map.find(win32::WideToUtf8(a.property));
        if (it == map.end() || it->second.element == nullptr) return nullptr;
        element = it->second.element;
    }
    return skinedit::MakeSetAttribute(element, a.attribute, a.value, parts, label);
}

// True as soon as any finding is an error, whatever the order.
bool HasError(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

}  // namespace skincheck
