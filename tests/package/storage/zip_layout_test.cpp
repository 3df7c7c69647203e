#include "package/storage/zip_layout.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "package/storage/zip_archive.h"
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

namespace {

// The check and libzip must read one directory. Every end record near the end of the file is read: records
// naming different directories are refused, the hostile directory being named first when it is one of them
// (so a decoy changes no message), and records inside an entry's data (a ZIP stored in the package) are data.
TEST(ZipLayout, EveryEndRecordNamesTheSameDirectory) {
    testsupport::TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string script = R"PY(
import os, struct, sys
sys.path.insert(0, sys.argv[2])
import make_hostile_packages as m
d = sys.argv[1]
good = m.zip_bytes([('skin.xml', m.SKIN), ('ui.lua', '-- ui\n')])
m.write(d, 'zeros_decoy.zip', m.with_decoy_end_record(m.one_entry_of_zeros(1 << 30)))
m.write(d, 'shared_decoy.zip', m.with_decoy_end_record(m.overlapping_entries(40, 10 << 20)))
m.write(d, 'good_decoy.zip', m.with_decoy_end_record(good))
# The decoy first and the real record in its comment: the order does not matter.
body = good[:-22]
m.write(d, 'decoy_first.zip', body + m.end_record(0, 0, 0)[:-2] + struct.pack('<H', 22) + good[-22:])
# A copy of the real end record in the comment names the same directory: one directory.
m.write(d, 'copied_end.zip', good[:-2] + struct.pack('<H', 22) + good[-22:])
# An empty and a small ZIP stored as the last entries: their end records lie inside entry data.
inner = m.zip_bytes([('x.txt', 'x')])
import zipfile
with zipfile.ZipFile(os.path.join(d, 'nested.zip'), 'w') as z:
    z.writestr('skin.xml', m.SKIN)
    z.writestr('empty.zip', m.end_record(0, 0, 0))
    z.writestr('inner.zip', inner)
# A comment full of end records, each naming another empty directory.
records = b''.join(m.end_record(0, 0, i)[:-2] + b'\0\0' for i in range(2900))
m.write(d, 'many_ends.zip', good[:-2] + struct.pack('<H', len(records)) + records)
)PY";
    testsupport::WriteFileBytes(dir.Path() / "make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + folder + "/make.py' '" + folder + "' '" + ZUNO_SOURCE_DIR +
                           "/tests/app'")
                              .c_str()),
              0);
    const char* several = "the ZIP archive has several end records naming different directories";
    struct Case {
        const char* file;
        const char* why;  // empty: accepted
        uint64_t entries;
    } cases[] = {
        {"zeros_decoy.zip", "its entries unpack to more than 256 MiB", 0},
        {"shared_decoy.zip", "entries share their data (overlapping ZIP entries)", 0},
        {"good_decoy.zip", several, 0},
        {"decoy_first.zip", several, 0},
        {"copied_end.zip", "", 2},
        {"nested.zip", "", 3},
        {"many_ends.zip", several, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = storagetest::ReadText(dir.Path() / c.file);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        zuno::ZipLayout layout;
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        const bool accepted = zuno::CheckZipLayout(data, bytes.size(), &layout, &why);
        zuno::ZipReader reader;
        EXPECT_EQ(reader.Open(data, bytes.size()), accepted);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The decoy once cost 20 s before the refusal came (it unpacked the entry); without that the check
        // takes microseconds. The bound only catches that hang again, with room for a loaded machine.
        EXPECT_LT(seconds, 5.0);
        EXPECT_EQ(accepted, *c.why == '\0') << why;
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(reader.Refusal(), c.why);
        if (accepted) {
            EXPECT_EQ(layout.entries, c.entries);
            EXPECT_EQ(reader.Count(), c.entries);
        }
    }
}

// ZipReader opens an archive only when libzip lists the entries the layout check read: the comparison
// itself, given layouts that differ from the archive in one way each.
TEST(ZipLayout, SameEntriesFindsEachDifference) {
    const std::string bytes = storagetest::ReadText(storagetest::Fixture("infozip.qsk"));
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    zuno::ZipLayout layout;
    ASSERT_TRUE(zuno::CheckZipLayout(data, bytes.size(), &layout));
    ASSERT_GE(layout.list.size(), 2u);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, bytes.size(), 0, &error);
    ASSERT_NE(source, nullptr);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    zip_error_fini(&error);
    std::string why;
    EXPECT_TRUE(zuno::SameEntries(archive, data, layout, &why)) << why;
    struct Case {
        const char* label;
        void (*change)(zuno::ZipLayout*);
        const char* why;
    } cases[] = {
        {"one entry fewer", [](zuno::ZipLayout* l) { l->list.pop_back(); }, "the number of entries differs"},
        {"another size", [](zuno::ZipLayout* l) { l->list[1].size += 1; }, "entry 2 differs"},
        {"another CRC", [](zuno::ZipLayout* l) { l->list[0].crc ^= 1; }, "entry 1 differs"},
        {"data elsewhere", [](zuno::ZipLayout* l) { l->list[1].dataStart -= 1; }, "entry 2 lies elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        zuno::ZipLayout changed = layout;
        c.change(&changed);
        why.clear();
        EXPECT_FALSE(zuno::SameEntries(archive, data, changed, &why));
        EXPECT_EQ(why, std::string("the ZIP directory is read two ways: ") + c.why);
    }
    zip_discard(archive);
}

}  // namespace
