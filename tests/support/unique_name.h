// Names for the shared objects a test makes (memory blocks, named mutexes and events) that no other test,
// other run of the tests or program uses.
#pragma once

#include <string>

namespace testsupport {

// "ZUNO_TEST_<pid>_<n>", a new n on every call.
std::wstring UniqueObjectName();

}  // namespace testsupport
