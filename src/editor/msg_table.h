// The tip table: warnings the pages show over the previews, kept in the order they were first set.
#pragma once

#include <QString>
#include <vector>

namespace editor {

// Each tip takes one band this high over a panel's top-left corner.
constexpr int kTipRowHeight = 20;

class CMsgTable {
public:
    struct Entry {
        int key = 0;
        QString text;
    };
    // Replaces the text of an existing key, or appends a new entry at the end. Both return whether the
    // table changed.
    bool Set(int key, const QString& text);
    // Removes the entry of the key, if any; the others keep their order.
    bool Remove(int key);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace editor
