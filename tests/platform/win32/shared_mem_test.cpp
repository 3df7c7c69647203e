// Named shared memory: creation zeroed, a second holder sees the same bytes, the last holder removes the
// name, and an object that belongs to someone else is refused.
#include "platform/win32/shared_mem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/win32/kernel.h"
#include "platform/win32/named_object.h"
#include "support/unique_name.h"

namespace {

// Each test gets a fresh object name, and TearDown removes it even when an assertion ended the
// test early, so nothing is left for the next test.
class SharedMemTest : public ::testing::Test {
protected:
    void SetUp() override { name = testsupport::UniqueObjectName(); }
    void TearDown() override { win32::SharedMemory::Remove(name); }

    std::wstring name;
};

}  // namespace

TEST_F(SharedMemTest, CreatesZeroedThenOpensTheSameBytes) {
    win32::SharedMemory a, b;
    bool created = false;
    // The created flag reports whether this call made the object or opened one that was already
    // there.
    ASSERT_TRUE(a.Create(name, 8192, &created));
    EXPECT_TRUE(created);
    ASSERT_TRUE(a.Map());
    ASSERT_EQ(a.Size(), 8192u);
    for (size_t i = 0; i < a.Size(); ++i) ASSERT_EQ(a.Data()[i], 0) << i;
    a.Data()[100] = 42;
    // Creating under an existing name opens it: created turns false, GetLastError gives
    // ERROR_ALREADY_EXISTS, and the byte written through a at offset 100 is seen through b.
    ASSERT_TRUE(b.Create(name, 8192, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(b.Map());
    EXPECT_EQ(b.Data()[100], 42);
}

TEST_F(SharedMemTest, TheLastHolderRemovesTheName) {
    // SharedObjectName gives the POSIX shm name, so exists() can probe with shm_open directly,
    // apart from SharedMemory.
    const std::string shmName = win32::SharedObjectName(name);
    auto exists = [&] {
        const int fd = shm_open(shmName.c_str(), O_RDONLY, 0);
        if (fd >= 0) close(fd);
        return fd >= 0;
    };
    win32::SharedMemory a, b;
    bool created = false;
    ASSERT_TRUE(a.Create(name, 4096, &created));
    ASSERT_TRUE(b.Create(name, 4096, &created));
    EXPECT_FALSE(created);
    // b still holds the object after a closes, so the name remains; b's Close, as the last holder,
    // removes it.
    a.Close();
    EXPECT_TRUE(exists());
    b.Close();
    EXPECT_FALSE(exists());
}

TEST_F(SharedMemTest, AnObjectOfAnotherUserIsRefused) {
    // Changing the owner to another user needs root, so other runs skip.
    if (geteuid() != 0) GTEST_SKIP() << "needs to hand the object to another user";
    const int fd = shm_open(win32::SharedObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    close(fd);
    // The object is made outside SharedMemory and handed to a different owner; the path joins
    // "/dev/shm" with the shm name, which must therefore start with a slash.
    ASSERT_EQ(chown(("/dev/shm" + win32::SharedObjectName(name)).c_str(), 4242, 4242), 0);
    win32::SharedMemory m;
    bool created = false;
    // Create refuses the foreign object and reports ERROR_ACCESS_DENIED.
    EXPECT_FALSE(m.Create(name, 4096, &created));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
