/*
 * Builds real zip packages with the Info-ZIP command-line tool. Checks that CSkinLocker opens
 * them, reads the skin header from the package's skin XML entry and returns the same header on
 * later calls. It gives no header when the skin entry, the file or a valid archive is missing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "package/format/skin_header.h"
#include "package/format/skin_xml.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using SkinUtility::CSkinLocker;

namespace {

// Zips the named files of `folder` with Info-ZIP into `zip`.
void Zip(const fs::path& folder, const fs::path& zip, const std::string& files) {
    // The command runs inside the folder, so entries are stored under their bare names. -X leaves
    // out extra file attributes, and a nonzero exit status fails the test.
    const std::string cmd = "cd '" + folder.string() + "' && zip -q -X '" + zip.string() + "' " + files;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(SkinLocker, ReadsTheHeaderOfAPackageWithCapitalSkinXml) {
    testsupport::TempDir dir;
    SkinInfo info;
    info.name = L"名字";
    info.guid = L"G";
    testsupport::WriteFileBytes(dir.Path() / "Skin.xml", BuildSkinXml(info));
    testsupport::WriteFileBytes(dir.Path() / "ui.lua", "x");
    const fs::path pkg = dir.Path() / "a.qsk";
    // The header entry is named Skin.xml with a capital S and is stored second, after ui.lua.
    Zip(dir.Path(), pkg, "ui.lua Skin.xml");

    CSkinLocker locker(pkg.wstring());
    ASSERT_TRUE(locker.GetFile());
    SkinUtility::CSkinHeaderReader* header = locker.GetHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->name, L"名字");
    EXPECT_EQ(header->guid, L"G");
    // The header also records the package path exactly as it was given to the locker.
    EXPECT_EQ(header->packagePath, pkg.wstring());
    EXPECT_EQ(locker.GetHeader(), header);  // cached
}

TEST(SkinLocker, NoHeaderWithoutSkinXmlOrPackage) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Path() / "ui.lua", "x");
    const fs::path pkg = dir.Path() / "b.qsk";
    Zip(dir.Path(), pkg, "ui.lua");
    CSkinLocker withoutSkin(pkg.wstring());
    // A valid zip without the skin entry still opens; only GetHeader comes back null.
    EXPECT_TRUE(withoutSkin.GetFile());
    EXPECT_EQ(withoutSkin.GetHeader(), nullptr);

    CSkinLocker missing((dir.Path() / "none.qsk").wstring());
    EXPECT_FALSE(missing.GetFile());
    EXPECT_EQ(missing.GetHeader(), nullptr);

    testsupport::WriteFileBytes(dir.Path() / "junk.qsk", std::string(100, 'j'));
    CSkinLocker junk((dir.Path() / "junk.qsk").wstring());
    // Bytes that are not a zip archive fail to open, just as a missing file does.
    EXPECT_FALSE(junk.GetFile());
}

}  // namespace
