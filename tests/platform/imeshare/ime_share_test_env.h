// Keeps the tests of the shared settings away from each other's objects: a block made under a unique
// name (testsupport::UniqueObjectName) is removed with everything that belongs to it.
#pragma once

#include <string>

namespace imeshare_test {

// Deletes the shared-memory objects of a block (the block itself and its change signal).
void RemoveBlockObjects(const std::wstring& name);

}  // namespace imeshare_test
