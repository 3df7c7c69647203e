/*
 * Implements NamedEvent over a small shared memory block whose first 32-bit word is the set flag
 * and whose second word counts how often Set ran. Create maps the block and applies the initial
 * state only when this call created it, so opening an existing event never changes it. Set stores
 * the flag and then bumps the counter, Reset clears only the flag, and readers use acquire loads
 * on both words.
 */
#include "platform/win32/named_event.h"

#include <atomic>

#include "platform/win32/kernel.h"

namespace win32 {

namespace {

constexpr size_t kEventSize = 64;

// The mapping is page-aligned, so both words are aligned for atomic access.
std::atomic_ref<uint32_t> Word(uint8_t* data, size_t index) {
    return std::atomic_ref<uint32_t>(reinterpret_cast<uint32_t*>(data)[index]);
}

}  // namespace

bool NamedEvent::Create(std::wstring_view name, bool initialState) {
    bool created = false;
    // Closing on any failure leaves the object invalid, so IsValid and the accessors stay false or
    // 0.
    if (!memory_.Create(name, kEventSize, &created) || !memory_.Map()) {
        memory_.Close();
        return false;
    }
    // Set, IsSet and SetCount index two words, so a mapping shorter than that is refused.
    if (memory_.Size() < 2 * sizeof(uint32_t)) {
        memory_.Close();
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (created && initialState) Set();
    // Opening an existing event leaves its state alone and reports ERROR_ALREADY_EXISTS.
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return true;
}

bool NamedEvent::Set() {
    if (!IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The flag is stored before the counter grows, so a reader that sees the new count with an
    // acquire load also sees the flag.
    Word(memory_.Data(), 0).store(1, std::memory_order_release);
    Word(memory_.Data(), 1).fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool NamedEvent::Reset() {
    if (!IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Word(memory_.Data(), 0).store(0, std::memory_order_release);
    return true;
}

bool NamedEvent::IsSet() const {
    return IsValid() && Word(memory_.Data(), 0).load(std::memory_order_acquire) != 0;
}

uint32_t NamedEvent::SetCount() const {
    return IsValid() ? Word(memory_.Data(), 1).load(std::memory_order_acquire) : 0;
}

bool NamedEvent::Remove(std::wstring_view name) { return SharedMemory::Remove(name); }

}  // namespace win32
