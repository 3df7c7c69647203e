#include "package/storage/package_format.h"

#include <gtest/gtest.h>

#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;
using zuno::PackageFormat;

std::string Bytes(std::initializer_list<int> head, size_t length) {
    std::string s(length, '\0');
    size_t i = 0;
    for (int b : head) s[i++] = static_cast<char>(b);
    return s;
}

TEST(PackageFormat, DetectsBySignatureAndLength) {
    const std::string cfb =
        Bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x50, 0x4B, 0x03, 0x04}, 16);
    const std::string zip16 = Bytes({0x50, 0x4B, 0x03, 0x04}, 16);
    const std::string zip15 = Bytes({0x50, 0x4B, 0x03, 0x04}, 15);
    const std::string other = Bytes({0x50, 0x4B, 0x05, 0x06}, 22);
    const struct {
        const std::string* bytes;
        PackageFormat expected;
    } cases[] = {{&cfb, PackageFormat::CompoundDocument},
                 {&zip16, PackageFormat::Zip},
                 {&zip15, PackageFormat::Unrecognised},
                 {&other, PackageFormat::Unrecognised}};
    for (const auto& c : cases) {
        EXPECT_EQ(zuno::DetectPackageFormat(reinterpret_cast<const BYTE*>(c.bytes->data()), c.bytes->size()),
                  c.expected);
    }
    EXPECT_EQ(zuno::DetectPackageFormat(nullptr, 100), PackageFormat::Unrecognised);
}

TEST(PackageFormat, OpenParserNeedsAnOpenableContainer) {
    const std::string zip15 = Bytes({0x50, 0x4B, 0x03, 0x04}, 15);
    EXPECT_FALSE(zuno::OpenParser(reinterpret_cast<const BYTE*>(zip15.data()), zip15.size()));
    // The ZIP signature alone, with no archive behind it, is not an open parser.
    const std::string zip64 = Bytes({0x50, 0x4B, 0x03, 0x04}, 64);
    EXPECT_FALSE(zuno::OpenParser(reinterpret_cast<const BYTE*>(zip64.data()), zip64.size()));
    EXPECT_FALSE(zuno::OpenParser(nullptr, 100));
    const std::string zip = ReadText(Fixture("infozip.qsk"));
    EXPECT_TRUE(zuno::OpenParser(reinterpret_cast<const BYTE*>(zip.data()), zip.size()));
}

TEST(PackageFormat, OpenWriteableParserOnlyForZipFiles) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Path() / "short.qsk", Bytes({0x50, 0x4B, 0x03, 0x04}, 15));
    EXPECT_FALSE(zuno::OpenWriteableParser((dir.Path() / "short.qsk").wstring()));
    EXPECT_FALSE(zuno::OpenWriteableParser((dir.Path() / "missing.qsk").wstring()));
    EXPECT_FALSE(zuno::OpenWriteableParser(WFixture("doc.qsk")));
    auto parser = zuno::OpenWriteableParser(WFixture("infozip.qsk"));
    ASSERT_TRUE(parser);
    EXPECT_TRUE(parser->IsOpen());
    EXPECT_EQ(Crc32(Read(parser.Get(), L"\\skin.xml")), 0x0afead2du);
}

}  // namespace
