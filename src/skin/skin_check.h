// The skin check: everything that makes a skin look broken in the input method, found in one pass over a
// package or the open skin. Each finding says how bad it is, a stable code a script can match, where it is
// (entry, element, line), what is wrong in words with the values involved, and what a fix would change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "skin/skin_edit.h"

class CSkin;

namespace skincheck {

enum class Severity { Error, Warning, Note };

// The codes, stable across versions: scripts and the editor match them.
namespace code {
// Errors.
inline constexpr char kPackageUnreadable[] = "package-unreadable";
inline constexpr char kFileMissing[] = "file-missing";
inline constexpr char kFileUnreadable[] = "file-unreadable";
inline constexpr char kPictureMissing[] = "picture-missing";
inline constexpr char kPictureUndecodable[] = "picture-undecodable";
inline constexpr char kButtonOutside[] = "button-outside";
inline constexpr char kSplitLineOutside[] = "split-line-outside";
inline constexpr char kStretchOutside[] = "stretch-outside";
inline constexpr char kStretchEmpty[] = "stretch-empty";
// Warnings.
inline constexpr char kPictureCase[] = "picture-case";
inline constexpr char kLowContrast[] = "low-contrast";
inline constexpr char kTranslucentText[] = "translucent-text";
inline constexpr char kFontMissing[] = "font-missing";
inline constexpr char kBadBand[] = "bad-band";
inline constexpr char kPictureOversized[] = "picture-oversized";
inline constexpr char kAnimationBudget[] = "animation-budget";
// Notes.
inline constexpr char kUnreferencedEntry[] = "unreferenced-entry";
inline constexpr char kGuidInvalid[] = "guid-invalid";
inline constexpr char kVersionOverwritten[] = "version-overwritten";
}  // namespace code

// A fix as the editor applies it: one attribute of an element of a window model set to a value, or a new
// skin identifier.
struct FixAction {
    enum class Kind { None, SetAttribute, RenewGuid };
    Kind kind = Kind::None;
    std::wstring window;    // "StatusWin" or "CandidateWin"
    std::wstring owner;     // the named element: the window itself or one of its buttons
    std::wstring property;  // the owner's picture ("normalImg") whose attribute is set; empty: the owner's
    std::string attribute;  // "file", "stretchArea", "clrCand"
    std::wstring value;
};

struct Finding {
    Severity severity = Severity::Error;
    std::string code;
    // The package entry concerned, as the package names it, without a leading separator ("status.xml",
    // "en_normal.png"); empty when the finding is about the package as a whole.
    std::wstring file;
    // The element or attribute concerned: a button or window name, "BtnCn/normalImg" for a picture of an
    // element, "clrCand" for an attribute of the candidate window; empty when none.
    std::wstring element;
    int line = 0;  // line of the element in `file`, from 1; 0 when unknown
    std::wstring message;
    // What applying the fix changes, in words; empty when the finding has none.
    std::wstring fix;
    FixAction action;
    // The parts of the skin (skinedit::SkinPart) whose check made the finding: skin.xml's the information
    // record, a window description's its window, the package's entries both windows.
    unsigned parts = skinedit::kPartAll;
};

// "error", "warning", "note".
const char* SeverityName(Severity severity);

// Where the check reads the window descriptions and skin.xml: the files as they are in the working folder
// (a package just opened: lines are the package's), or what Save would write from the skin as it is now
// (the editor, where edits live in the models until saved). Files that are missing or unreadable are
// reported from the working folder either way.
enum class CheckSource { Files, Models };

// Checks the skin open in `skin` (its working folder, its window models). Renders the previews, so the
// models' orientation and layout are those of the last rendering afterwards.
// With `parts`, only the findings of those parts are made (and only their pictures decoded and their windows
// rendered): after an edit, the findings of the parts it did not touch stay as they were.
std::vector<Finding> CheckSkin(CSkin& skin, CheckSource source = CheckSource::Files,
                               unsigned parts = skinedit::kPartAll);

// Opens the package as the editor opens it (same limits), in a working folder below `tempFolder` (the
// temporary folder when empty), checks it and closes it again. A package that does not open gives one
// finding, kPackageUnreadable.
std::vector<Finding> CheckPackage(const std::wstring& path, const std::wstring& tempFolder = {});

// The edit that applies `finding`'s fix to the open skin (one undoable step named "修复 …"); none when the
// finding has no fix or its element is no longer in the skin.
std::unique_ptr<skinedit::CSkinEdit> MakeFixEdit(CSkin& skin, const Finding& finding);

// True when `findings` hold an error.
bool HasError(const std::vector<Finding>& findings);

}  // namespace skincheck
