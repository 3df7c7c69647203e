#include "editor/msg_table.h"

#include <algorithm>

namespace editor {

void CMsgTable::Set(int key, const QString& text) {
    for (Entry& e : entries_) {
        if (e.key == key) {
            e.text = text;
            return;
        }
    }
    entries_.push_back({key, text});
}

void CMsgTable::Remove(int key) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; }),
        entries_.end());
}

}  // namespace editor
