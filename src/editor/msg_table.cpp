/*
 * Keeps the tips in a vector searched front to back: Set rewrites a key's text in place or appends
 * it, Remove erases every entry with that key, and both report whether anything changed.
 */
#include "editor/msg_table.h"

#include <algorithm>

namespace editor {

bool CMsgTable::Set(int key, const QString& text) {
    for (Entry& e : entries_) {
        if (e.key == key) {
            if (e.text == text) return false;
            e.text = text;
            return true;
        }
    }
    entries_.push_back({key, text});
    return true;
}

bool CMsgTable::Remove(int key) {
    const auto end =
        std::remove_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
    if (end == entries_.end()) return false;
    entries_.erase(end, entries_.end());
    return true;
}

}  // namespace editor
