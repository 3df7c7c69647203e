/*
 * Tests the named shared memory object and the settings block mapped over it. Create zero-fills a
 * new object, and a second Create under the same name reaches the same bytes. The name disappears
 * only when its last holder closes. CSharedMemMap rebuilds an object that no process holds and
 * keeps a smaller live one as it is. An object owned by another user is refused. Each test gets a
 * fresh name in SetUp, and TearDown removes the block's objects under that name.
 */
#include "platform/win32/shared_mem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "ime_share_test_env.h"
#include "platform/imeshare/ime_share_memory.h"
#include "platform/imeshare/shared_mem_map.h"
#include "platform/win32/kernel.h"
#include "platform/win32/named_object.h"

namespace {

class SharedMemTest : public ::testing::Test {
protected:
    void SetUp() override { name = imeshare_test::UniqueBlockName(); }
    void TearDown() override { imeshare_test::RemoveBlockObjects(name); }

    // Makes the object by hand, as another program (or one that died half-way) would leave it.
    void MakeObject(size_t size, const void* head = nullptr, size_t headSize = 0) {
        // O_EXCL makes the helper fail on a name that already exists, so the object under test is
        // always one it made itself.
        const int fd = shm_open(win32::SharedObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        if (headSize > 0) {
            ASSERT_EQ(pwrite(fd, head, headSize, 0), static_cast<ssize_t>(headSize));
        }
        close(fd);
    }

    std::wstring name;
};

}  // namespace

TEST_F(SharedMemTest, CreatesZeroedThenOpensTheSameBytes) {
    win32::SharedMemory a, b;
    bool created = false;
    ASSERT_TRUE(a.Create(name, 8192, &created));
    EXPECT_TRUE(created);
    ASSERT_TRUE(a.Map());
    ASSERT_EQ(a.Size(), 8192u);
    // Every byte is checked, not a sample, because a new object must come back fully zeroed.
    for (size_t i = 0; i < a.Size(); ++i) ASSERT_EQ(a.Data()[i], 0) << i;
    a.Data()[100] = 42;
    // The second Create reports created false and sets ERROR_ALREADY_EXISTS through GetLastError,
    // as the Win32 call does.
    ASSERT_TRUE(b.Create(name, 8192, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(b.Map());
    EXPECT_EQ(b.Data()[100], 42);
}

TEST_F(SharedMemTest, TheLastHolderRemovesTheName) {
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
    // b still holds the object here, so closing a must leave the name in place.
    a.Close();
    EXPECT_TRUE(exists());
    b.Close();
    EXPECT_FALSE(exists());
}

TEST_F(SharedMemTest, ANameLeftByProcessesThatEndedGetsAFreshBlock) {
    const std::string garbage(4096, '\xA5');
    // No process holds this object, so Open treats it as a fresh block (IsCreated true). The
    // 8000-byte write succeeds even though the leftover object was only 4096 bytes.
    MakeObject(garbage.size(), garbage.data(), garbage.size());
    CSharedMemMap map;
    ASSERT_TRUE(map.Open(name.c_str(), kIMEShareBlockSize));
    EXPECT_TRUE(map.IsCreated());
    EXPECT_EQ(map.Write("k", std::string(8000, 'v')), ERROR_SUCCESS);
}

TEST_F(SharedMemTest, ASmallerObjectIsMappedAsItIsAndItsClaimsAreNotBelieved) {
    // A live holder made the object one page long and wrote a header that claims 1 MiB.
    win32::SharedMemory small;
    bool created = false;
    ASSERT_TRUE(small.Create(name, 4096, &created));
    ASSERT_TRUE(small.Map());
    uint8_t head[60] = {'B', 'r', 'i', 'm', 'o', 0};
    // These fields are copied in at offset 32, and the first claims the full block size although
    // the object is one page.
    const uint32_t fields[] = {kIMEShareBlockSize, 0, 0, 256, 60, 0};
    std::memcpy(head + 32, fields, sizeof(fields));
    std::memcpy(small.Data(), head, sizeof(head));

    CSharedMemMap map;
    ASSERT_TRUE(map.Open(name.c_str(), kIMEShareBlockSize));
    // A live holder still has the object, so it is opened as found and not recreated.
    EXPECT_FALSE(map.IsCreated());
    std::string v;
    EXPECT_FALSE(map.Read("FT.Enable", &v));
    EXPECT_EQ(map.Write("FT.Enable", std::string(5000, 'x')), 1u);  // would run past the page
}

TEST_F(SharedMemTest, AnObjectOfAnotherUserIsRefused) {
    // Only root can chown the object to another owner, so other users skip.
    if (geteuid() != 0) GTEST_SKIP() << "needs to hand the object to another user";
    MakeObject(4096);
    ASSERT_EQ(chown(("/dev/shm" + win32::SharedObjectName(name)).c_str(), 4242, 4242), 0);
    win32::SharedMemory m;
    bool created = false;
    // Create fails with ERROR_ACCESS_DENIED rather than open an object with another owner.
    EXPECT_FALSE(m.Create(name, 4096, &created));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
