// What the two preview windows share when they load their description from a skin package: the
// candidate window reads "candidate.xml", the status bar "status.xml", in the same steps.
#pragma once

#include <functional>

#include "package/storage/db_interfaces.h"
#include "platform/win32/ref_counted.h"
#include "platform/win32/types.h"

class TiXmlElement;

namespace uifw {
class CKXWindow;
}  // namespace uifw

namespace preview {

struct WindowDescription {
    const wchar_t* entry;          // package entry holding the description, "\candidate.xml"
    const char* versionAttribute;  // root attribute holding the skin version as "major.minor"
    const char* name;              // "name" of the root's child that describes the window
    const char* source;            // source name for the failure lines
};

// Loads the described window into `window`: remembers its position, destroys its children and takes
// `file` as its resource file; reads and parses the entry; stores the root's version as
// (major << 16) | (minor & 0xFFFF) in *version and logs it; builds the window from the root's child of
// that name. Then `loaded` runs with the document's root and the position is restored. A failure is
// logged with `source`, leaves the window without children and returns the status (E_FAIL for an empty
// entry, a document without root or without the window's description).
HRESULT LoadWindowDescription(uifw::CKXWindow* window, zuno::RefPtr<zuno::IDBFile> file,
                              const WindowDescription& what, int* version,
                              const std::function<void(const TiXmlElement* root)>& loaded);

}  // namespace preview
