/*
 * Deletes both named objects of a test block: the shared memory under its own name, and the change
 * signal under the name that CSharedMemMap::ChangeSignalName derives from it.
 */
#include "ime_share_test_env.h"

#include "platform/imeshare/shared_mem_map.h"
#include "platform/win32/shared_mem.h"

namespace imeshare_test {

void RemoveBlockObjects(const std::wstring& name) {
    win32::SharedMemory::Remove(name);
    win32::SharedMemory::Remove(CSharedMemMap::ChangeSignalName(name));
}

}  // namespace imeshare_test
