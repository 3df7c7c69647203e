// Object names become file-name components that cannot leave the lock folder and stay distinct.
#include "platform/win32/named_object.h"

#include <gtest/gtest.h>

TEST(NamedObjects, NamesBecomeSafeFileNameComponents) {
    EXPECT_EQ(win32::NamedObjectComponent(L"BRIMO_SECTION_IME_IMESHARE-OperatingMutex"),
              "BRIMO_SECTION_IME_IMESHARE-OperatingMutex");
    // '/' is escaped as %2F, and the leading dot of ".." is escaped so the name is not a parent
    // reference. A non-ASCII character becomes its UTF-8 bytes in percent form.
    EXPECT_EQ(win32::NamedObjectComponent(L"/home/u/UI.ini"), "%2Fhome%2Fu%2FUI.ini");
    EXPECT_EQ(win32::NamedObjectComponent(L".."), "%2E.");
    EXPECT_EQ(win32::NamedObjectComponent(L"皮"), "%E7%9A%AE");
    // Both names are longer than the 200-byte cap, yet the results must still differ even though
    // they differ only in the last character.
    const std::string a = win32::NamedObjectComponent(std::wstring(300, L'a'));
    const std::string b = win32::NamedObjectComponent(std::wstring(299, L'a') + L"b");
    EXPECT_LE(a.size(), 200u);
    EXPECT_NE(a, b);
}
