#include "package/storage/zip_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

// Archives as real tools write them must pass; the hostile forms (built by the headless test's generator)
// must not. The accepted ones cover ZIP64 records, data descriptors and Info-ZIP's own ZIP64 output.
TEST(ZipLayout, AcceptsWhatToolsWriteAndRefusesSharedOrOversizedData) {
    testsupport::TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string script = R"PY(
import io, os, sys, zipfile
sys.path.insert(0, sys.argv[2])
import make_hostile_packages as m
d = sys.argv[1]
with zipfile.ZipFile(os.path.join(d, 'zip64.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
    for name in ('skin.xml', 'a.png'):
        with z.open(name, 'w', force_zip64=True) as f:
            f.write(name.encode() * 500)
class Stream(io.RawIOBase):
    def __init__(self): self.data = bytearray()
    def writable(self): return True
    def write(self, b): self.data += b; return len(b)
s = Stream()
with zipfile.ZipFile(s, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('skin.xml', 'x' * 300)
    with z.open('b.png', 'w') as f:
        f.write(b'y' * 3000)
open(os.path.join(d, 'descriptors.zip'), 'wb').write(bytes(s.data))
open(os.path.join(d, 'skin.xml'), 'w').write('<Skin/>')
os.system('cd "%s" && zip -q -fz infozip64.zip skin.xml' % d)
m.write(d, 'overlap.zip', m.overlapping_entries(3, 1 << 20))
m.write(d, 'quoted.zip', m.quoted_overlap())
m.write(d, 'big.zip', m.one_entry_of_zeros(257 << 20))
m.write(d, 'limit.zip', m.one_entry_of_zeros(256 << 20))
)PY";
    testsupport::WriteFileBytes(dir.Path() / "make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + folder + "/make.py' '" + folder + "' '" + ZUNO_SOURCE_DIR +
                           "/tests/app'")
                              .c_str()),
              0);
    struct Case {
        const char* file;
        bool accepted;
        const char* why;
    } cases[] = {
        {"zip64.zip", true, ""},
        {"descriptors.zip", true, ""},
        {"infozip64.zip", true, ""},
        {"limit.zip", true, ""},
        {"overlap.zip", false, "overlapping ZIP entries"},
        {"quoted.zip", false, "overlapping ZIP entries"},
        {"big.zip", false, "more than 256 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = storagetest::ReadText(dir.Path() / c.file);
        ASSERT_FALSE(bytes.empty());
        zuno::ZipLayout layout;
        std::string why;
        EXPECT_EQ(
            zuno::CheckZipLayout(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &layout, &why),
            c.accepted)
            << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // A cut archive has no directory left to trust.
        EXPECT_FALSE(zuno::CheckZipLayout(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() / 2));
    }
}

}  // namespace
