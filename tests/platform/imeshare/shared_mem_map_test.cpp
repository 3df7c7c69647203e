// The settings block's mapping over named shared memory: what it does with an object another program or a
// dead process left behind under its name.
#include "platform/imeshare/shared_mem_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "ime_share_test_env.h"
#include "platform/imeshare/ime_share_memory.h"
#include "platform/win32/named_object.h"
#include "platform/win32/shared_mem.h"
#include "support/unique_name.h"

namespace {

class SharedMemMapTest : public ::testing::Test {
protected:
    void SetUp() override { name = testsupport::UniqueObjectName(); }
    void TearDown() override { imeshare_test::RemoveBlockObjects(name); }

    // Makes the object by hand, as another program (or one that died half-way) would leave it.
    void MakeObject(size_t size, const void* head, size_t headSize) {
        const int fd = shm_open(win32::SharedObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        ASSERT_EQ(pwrite(fd, head, headSize, 0), static_cast<ssize_t>(headSize));
        close(fd);
    }

    std::wstring name;
};

}  // namespace

TEST_F(SharedMemMapTest, ANameLeftByProcessesThatEndedGetsAFreshBlock) {
    const std::string garbage(4096, '\xA5');
    MakeObject(garbage.size(), garbage.data(), garbage.size());
    CSharedMemMap map;
    ASSERT_TRUE(map.Open(name.c_str(), kIMEShareBlockSize));
    EXPECT_TRUE(map.IsCreated());
    EXPECT_EQ(map.Write("k", std::string(8000, 'v')), ERROR_SUCCESS);
}

TEST_F(SharedMemMapTest, ASmallerObjectIsMappedAsItIsAndItsClaimsAreNotBelieved) {
    // A live holder made the object one page long and wrote a header that claims 1 MiB.
    win32::SharedMemory small;
    bool created = false;
    ASSERT_TRUE(small.Create(name, 4096, &created));
    ASSERT_TRUE(small.Map());
    uint8_t head[60] = {'B', 'r', 'i', 'm', 'o', 0};
    const uint32_t fields[] = {kIMEShareBlockSize, 0, 0, 256, 60, 0};
    std::memcpy(head + 32, fields, sizeof(fields));
    std::memcpy(small.Data(), head, sizeof(head));

    CSharedMemMap map;
    ASSERT_TRUE(map.Open(name.c_str(), kIMEShareBlockSize));
    EXPECT_FALSE(map.IsCreated());
    std::string v;
    EXPECT_FALSE(map.Read("FT.Enable", &v));
    EXPECT_EQ(map.Write("FT.Enable", std::string(5000, 'x')), 1u);  // would run past the page
}
