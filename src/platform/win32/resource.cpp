// The program's resource table: filled while statics are initialised, read afterwards.
#include "platform/win32/resource.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/format.h"

namespace {

// A name or a type: a number, or a string kept in upper case so that lookups ignore ASCII case.
struct Key {
    WORD id = 0;
    std::wstring text;

    bool operator==(const Key& other) const { return id == other.id && text == other.text; }
};

// False for what cannot name a resource: null, the number 0, the empty string.
bool MakeKey(LPCWSTR p, Key* out) {
    if (IS_INTRESOURCE(p)) {
        out->id = static_cast<WORD>(reinterpret_cast<uintptr_t>(p));
        return out->id != 0;
    }
    std::wstring s(p);
    if (s.empty()) return false;
    // "#123" is the number 123, as resource scripts write numbers where names go.
    if (s.size() > 1 && s.size() <= 6 && s[0] == L'#' &&
        s.find_first_not_of(L"0123456789", 1) == std::wstring::npos) {
        const unsigned long value = std::stoul(s.substr(1));
        if (value >= 1 && value <= 0xFFFF) {
            out->id = static_cast<WORD>(value);
            return true;
        }
    }
    for (wchar_t& c : s) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    out->text = std::move(s);
    return true;
}

std::wstring Describe(LPCWSTR p) {
    if (IS_INTRESOURCE(p)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(p));
    return p;
}

struct Entry {
    Key name;
    Key type;
    const void* bytes;
    DWORD size;
};

struct Table {
    std::mutex mutex;
    std::vector<std::unique_ptr<Entry>> entries;
};

// Built on first use, so that registrations from any translation unit find it ready.
Table& Resources() {
    static Table table;
    return table;
}

char g_programModule;

bool IsProgram(HMODULE module) {
    return module == nullptr || module == reinterpret_cast<HMODULE>(&g_programModule);
}

// The entry behind a handle, or null when the handle is not one of ours. The caller holds the lock.
Entry* EntryOf(Table& table, HRSRC resource) {
    for (const auto& e : table.entries) {
        if (reinterpret_cast<HRSRC>(e.get()) == resource) return e.get();
    }
    return nullptr;
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&g_programModule);
}

bool RegisterProgramResource(LPCWSTR name, LPCWSTR type, const void* bytes, DWORD size) {
    auto entry = std::make_unique<Entry>();
    if (!MakeKey(name, &entry->name) || !MakeKey(type, &entry->type) || (bytes == nullptr && size != 0)) {
        OutputDebugStringW(L"Program resource refused: empty name or type\n");
        return false;
    }
    // A resource of no bytes still locks to a valid address.
    static const BYTE kNoBytes[1] = {0};
    entry->bytes = bytes ? bytes : kNoBytes;
    entry->size = size;
    Table& table = Resources();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const auto& e : table.entries) {
        if (e->name == entry->name && e->type == entry->type) {
            OutputDebugStringW(
                win32::FormatWide(L"Program resource %s of type %s registered twice; the first one is kept\n",
                                  Describe(name).c_str(), Describe(type).c_str())
                    .c_str());
            return false;
        }
    }
    table.entries.push_back(std::move(entry));
    return true;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!IsProgram(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    Key typeKey, nameKey;
    if (!MakeKey(type, &typeKey)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const bool nameValid = MakeKey(name, &nameKey);
    Table& table = Resources();
    std::lock_guard<std::mutex> lock(table.mutex);
    bool typeSeen = false;
    for (const auto& e : table.entries) {
        if (!(e->type == typeKey)) continue;
        typeSeen = true;
        if (nameValid && e->name == nameKey) return reinterpret_cast<HRSRC>(e.get());
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!IsProgram(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    Table& table = Resources();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Entry* e = EntryOf(table, resource);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(e->bytes);
}

void* LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (!IsProgram(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    Table& table = Resources();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Entry* e = EntryOf(table, resource);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return e->size;
}
