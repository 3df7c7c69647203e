// The resource file elements read their pictures from: the package layer's IDBFile, shared between the
// elements of a tree.
#pragma once

#include <memory>

#include "package/storage/db_interfaces.h"

using IDBFile = zuno::IDBFile;

namespace uifw {

// Shares a package object with the element tree: the tree holds one reference of its own until the last
// element lets go of it.
std::shared_ptr<IDBFile> ShareResourceFile(const zuno::CRefPtr<IDBFile>& file);

}  // namespace uifw
