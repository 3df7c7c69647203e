// Keeps the tests of the shared settings away from the user's own objects: a private runtime folder for
// lock files for the whole test program, and a unique block name (removed afterwards) per test.
#pragma once

#include <string>

namespace imeshare_test {

// A block name no other test or program uses: "ZUNO_TEST_<pid>_<n>".
std::wstring UniqueBlockName();
// Deletes the shared-memory objects of a block (the block itself and its change signal).
void RemoveBlockObjects(const std::wstring& name);

}  // namespace imeshare_test
