/*
 * The pid keeps processes apart; an atomic counter keeps calls within one apart.
 */
#include "support/unique_name.h"

#include <unistd.h>

#include <atomic>

namespace testsupport {

std::wstring UniqueObjectName() {
    static std::atomic<int> counter{0};
    return L"ZUNO_TEST_" + std::to_wstring(getpid()) + L"_" + std::to_wstring(counter++);
}

}  // namespace testsupport
