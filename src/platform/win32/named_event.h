// A named manual-reset event shared by all processes of the user. It is a small shared-memory object
// holding the state and a count of how often it was set, so a reader can tell that something changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32/shared_mem.h"

namespace win32 {

class NamedEvent {
public:
    // Creates the event (with the given state) or opens the existing one; false with the last error set.
    bool Create(std::wstring_view name, bool initialState);
    void Close() { memory_.Close(); }
    bool IsValid() const { return memory_.IsMapped(); }

    bool Set();
    bool Reset();
    bool IsSet() const;
    // How many times the event was set since it was created (wraps).
    uint32_t SetCount() const;

    static bool Remove(std::wstring_view name);

private:
    SharedMemory memory_;
};

}  // namespace win32
