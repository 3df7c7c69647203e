/*
 * SplitPath breaks a path at its last slash or backslash into folder, base name and extension,
 * where the extension begins at the final part's last dot. MakeExportPaths places the PNG and INI
 * beside the package, or follows a given target: the PNG is the target unchanged, and the INI
 * takes the target's extension replaced, or appended when there is none.
 */
#include "skin/export_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportPaths, SplitPathTakesBothSeparators) {
    struct Case {
        const wchar_t *path, *folder, *base, *ext;
    } cases[] = {
        {L"/home/u/skins/a.qsk", L"/home/u/skins/", L"a", L".qsk"},
        {L"a.qsk", L"", L"a", L".qsk"},
        {L"rel/dir.v2/skin", L"rel/dir.v2/", L"skin", L""},
        {L"/x/archive.tar.qsk", L"/x/", L"archive.tar", L".qsk"},
        {L"/x/.qsk", L"/x/", L"", L".qsk"},
        {L"C:\\out\\A.PNG", L"C:\\out\\", L"A", L".PNG"},
        {L"/x/y/", L"/x/y/", L"", L""},
        {L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path);
        const SplitPathParts p = SplitPath(c.path);
        // The drive is empty in every case, even for "C:\\out\\A.PNG", whose drive letter stays in
        // the folder.
        EXPECT_EQ(p.drive, L"");
        EXPECT_EQ(p.folder, c.folder);
        EXPECT_EQ(p.baseName, c.base);
        EXPECT_EQ(p.extension, c.ext);
    }
}

TEST(ExportPaths, PngAndIniFollowThePackageOrTheTarget) {
    struct Case {
        const wchar_t *skin, *target, *png, *ini;
    } cases[] = {
        {L"/s/Spring.qsk", L"", L"/s/Spring.png", L"/s/Spring.ini"},
        // A bare package name stays in the current folder, never the root.
        {L"Spring.qsk", L"", L"Spring.png", L"Spring.ini"},
        {L"/s/Spring.qsk", L"/out/new/x.png", L"/out/new/x.png", L"/out/new/x.ini"},
        {L"/s/Spring.qsk", L"gallery/x", L"gallery/x", L"gallery/x.ini"},
        {L"/s/Spring.qsk", L"x.png", L"x.png", L"x.ini"},
        {L"/s/a.b.qsk", L"", L"/s/a.b.png", L"/s/a.b.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skin << " " << c.target);
        // An empty target derives both names from the package path with its extension replaced, so
        // "/s/a.b.qsk" keeps "a.b".
        const ExportPaths p = MakeExportPaths(c.skin, c.target);
        EXPECT_EQ(p.png, c.png);
        EXPECT_EQ(p.ini, c.ini);
    }
}

}  // namespace
