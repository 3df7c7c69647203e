// Named events: a second handle keeps the state, sets are counted, the name can be removed.
#include "platform/win32/named_event.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel.h"
#include "support/unique_name.h"

TEST(NamedEvent, StartsClearAndCountsSets) {
    const std::wstring name = testsupport::UniqueObjectName() + L"-event";
    win32::NamedEvent a, b;
    ASSERT_TRUE(a.Create(name, false));
    ASSERT_TRUE(b.Create(name, true));  // already exists: its state is kept
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(b.IsSet());
    EXPECT_TRUE(a.Set());
    EXPECT_TRUE(b.IsSet());
    EXPECT_EQ(b.SetCount(), 1u);
    EXPECT_TRUE(b.Reset());
    EXPECT_FALSE(a.IsSet());
    EXPECT_TRUE(win32::NamedEvent::Remove(name));
}
