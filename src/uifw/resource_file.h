// The resource file elements read their pictures from: the package layer's IDBFile, shared between the
// elements of a tree (each element holds a count).
#pragma once

#include "package/storage/db_interfaces.h"

using IDBFile = zuno::IDBFile;
