// The tip table: warnings the pages show over the previews, kept in the order they were first set.
#pragma once

#include <QString>
#include <vector>

namespace editor {

class CMsgTable {
public:
    struct Entry {
        int key = 0;
        QString text;
    };
    // Replaces the text of an existing key, or appends a new entry at the end.
    void Set(int key, const QString& text);
    // Removes the entry of the key, if any; the others keep their order.
    void Remove(int key);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace editor
