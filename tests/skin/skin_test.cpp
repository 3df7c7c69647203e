#include "skin/skin.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "package/storage/db_file.h"
#include "package_listing.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/working_folder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kStorage = fs::path(ZUNO_FIXTURE_DIR) / "storage";
const fs::path kSkins = fs::path(ZUNO_FIXTURE_DIR) / "skin";

bool IsGuidText(const std::wstring& text) {
    static const std::wregex pattern(L"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(text, pattern);
}

// A CSkin whose working folders go below the test's own temporary folder.
struct TestSkin {
    testsupport::TempDir temp;
    CSkin skin;
    TestSkin() { skin.SetTempFolder(temp.WPath()); }
    fs::path Out(const std::string& name) const { return temp.Path() / name; }
    // The working folders now present.
    int WorkingFolders() const {
        int n = 0;
        const fs::path root(win32::ToNativePath(zuno::PrivateSkinFolder(temp.WPath())));
        for (const auto& entry : fs::directory_iterator(root)) {
            // Each working folder has a lock file beside it while in use; the folders are what counts.
            if (entry.is_directory() && entry.path().filename().string().rfind("new-", 0) != 0) ++n;
        }
        return n;
    }
};

SkinInfo InfoOf(const fs::path& package) {
    CSkin reader;
    testsupport::TempDir temp;
    reader.SetTempFolder(temp.WPath());
    EXPECT_EQ(reader.Open(package.wstring()), S_OK) << package;
    SkinInfo info;
    reader.GetSkinInfo(&info);
    return info;
}

// The saved skin.xml with its "time" line taken out.
std::string SkinXmlWithoutTime(const fs::path& package) {
    zuno::CDBFile file(package.wstring());
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(file.ReadEntry(L"\\skin.xml", &data, &length))) return "(unreadable)";
    const std::string xml(reinterpret_cast<const char*>(data), length);
    delete[] data;
    return std::regex_replace(xml, std::regex("<time value=\"[0-9]*\" />"), "<time />");
}

}  // namespace

TEST(SkinTest, OpenReadsTheTextsOfSkinXml) {
    TestSkin t;
    ASSERT_EQ(t.skin.Open((kSkins / "full.qsk").wstring()), S_OK);
    SkinInfo info;
    t.skin.GetSkinInfo(&info);
    EXPECT_EQ(info.name, L"蓝色 & 白");
    EXPECT_EQ(info.author, L"Tester");
    EXPECT_EQ(info.time, L"20200101000000000");
    EXPECT_EQ(info.email, L"t@example.org");
    EXPECT_EQ(info.version, L"3.1.0.0");
    EXPECT_EQ(info.description, L"A fixture skin");
    EXPECT_EQ(info.account, L"acct");
    EXPECT_EQ(info.guid, L"11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(t.skin.GetScriptText(), std::string("print('skin')\n\0tail", 19));
}

TEST(SkinTest, EverySaveStampsTheTimeAndTheEditorsVersion) {
    TestSkin t;
    ASSERT_EQ(t.skin.Open((kSkins / "full.qsk").wstring()), S_OK);
    t.skin.info.version = L"9.9.9.9";
    ASSERT_EQ(t.skin.Save(t.Out("a.qsk").wstring()), S_OK);
    ASSERT_EQ(t.skin.Save(t.Out("b.qsk").wstring()), S_OK);
    const SkinInfo a = InfoOf(t.Out("a.qsk"));
    const SkinInfo b = InfoOf(t.Out("b.qsk"));
    EXPECT_EQ(a.version, L"2.0.0.1");
    EXPECT_EQ(b.version, L"2.0.0.1");
    EXPECT_NE(a.time, b.time);
    EXPECT_TRUE(std::regex_match(a.time, std::wregex(L"[0-9]{17}"))) << a.time;
    EXPECT_EQ(a.guid, L"11111111-2222-3333-4444-555555555555");
}

TEST(SkinTest, APackageWithoutGuidGetsOneThatTheSaveKeeps) {
    TestSkin t;
    ASSERT_EQ(t.skin.Open((kStorage / "infozip.qsk").wstring()), S_OK);
    SkinInfo info;
    t.skin.GetSkinInfo(&info);
    EXPECT_TRUE(IsGuidText(info.guid)) << info.guid;
    EXPECT_EQ(info.version, L"1.0.0.1");
    ASSERT_EQ(t.skin.Save(t.Out("saved.qsk").wstring()), S_OK);
    EXPECT_EQ(InfoOf(t.Out("saved.qsk")).guid, info.guid);
}

TEST(SkinTest, TheScriptComesFromThePackageOpenedLast) {
    TestSkin t;
    ASSERT_EQ(t.skin.Open((kSkins / "full.qsk").wstring()), S_OK);
    ASSERT_EQ(t.skin.Save(t.Out("with.qsk").wstring()), S_OK);
    // Saved up to its first zero byte.
    EXPECT_EQ(ReadPackageEntry(t.Out("with.qsk"), "ui.lua"), "print('skin')\n");

    ASSERT_EQ(t.skin.Open((kStorage / "pystream.qsk").wstring()), S_OK);
    EXPECT_EQ(t.skin.GetScriptText(), "");
    ASSERT_EQ(t.skin.Save(t.Out("without.qsk").wstring()), S_OK);
    const auto entries = ListPackage(t.Out("without.qsk"));
    ASSERT_TRUE(entries.count("ui.lua"));
    EXPECT_EQ(entries.at("ui.lua").size, 0u);
}

// Open -> Save keeps every entry the editor does not write, byte for byte (sizes and CRCs as an
// independent reader lists them), keeps the letter case of existing entries, and a second
// Save -> Open -> Save changes nothing but the time.
TEST(SkinTest, SavingKeepsWhatTheEditorDoesNotKnow) {
    const std::string fixtures[][2] = {
        {"storage", "infozip.qsk"}, {"storage", "capital.qsk"}, {"storage", "pystream.qsk"},
        {"storage", "nested.zip"},  {"storage", "doc.qsk"},     {"storage", "doc_v4.qsk"},
        {"skin", "full.qsk"},
    };
    testsupport::TempDir temp;
    std::vector<fs::path> saved;
    for (const auto& [folder, name] : fixtures) {
        SCOPED_TRACE(name);
        CSkin first;
        first.SetTempFolder(temp.WPath());
        ASSERT_EQ(first.Open((fs::path(ZUNO_FIXTURE_DIR) / folder / name).wstring()), S_OK);
        saved.push_back(temp.Path() / (name + ".first"));
        ASSERT_EQ(first.Save(saved.back().wstring()), S_OK);
        CSkin second;
        second.SetTempFolder(temp.WPath());
        ASSERT_EQ(second.Open(saved.back().wstring()), S_OK);
        saved.push_back(temp.Path() / (name + ".second"));
        ASSERT_EQ(second.Save(saved.back().wstring()), S_OK);
    }
    const std::vector<Listing> listings = ListPackages(saved);
    const std::set<std::string> written = {"skin.xml", "candidate.xml", "status.xml", "ui.lua"};
    for (size_t i = 0; i < std::size(fixtures); ++i) {
        const auto& [folder, name] = fixtures[i];
        SCOPED_TRACE(name);
        const Listing& first = listings[2 * i];
        const Listing& second = listings[2 * i + 1];
        for (const auto& [entryName, entry] :
             ReadManifest(fs::path(ZUNO_FIXTURE_DIR) / folder / (name + ".manifest"))) {
            ASSERT_TRUE(first.count(entryName)) << entryName << " was lost or changed its letter case";
            std::string lower = entryName;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (written.count(lower)) continue;
            EXPECT_EQ(first.at(entryName).size, entry.size) << entryName;
            EXPECT_EQ(first.at(entryName).crc, entry.crc) << entryName;
        }
        ASSERT_EQ(first.size(), second.size());
        for (const auto& [entryName, entry] : first) {
            ASSERT_TRUE(second.count(entryName)) << entryName;
            if (entryName != "skin.xml" && entryName != "Skin.xml") {
                EXPECT_EQ(second.at(entryName).crc, entry.crc) << entryName;
            }
        }
        EXPECT_EQ(SkinXmlWithoutTime(saved[2 * i]), SkinXmlWithoutTime(saved[2 * i + 1]));
    }
}

TEST(SkinTest, AFailedOpenLeavesNothingBehind) {
    testsupport::TempDir inputs;
    testsupport::WriteFileBytes(inputs.Path() / "text.qsk", std::string(64, 'x'));
    const fs::path cases[] = {
        inputs.Path() / "missing.qsk", inputs.Path() / "text.qsk",
        kStorage / "zipslip.zip",  // names that would leave the working folder
    };
    for (const fs::path& package : cases) {
        SCOPED_TRACE(package.filename().string());
        TestSkin t;
        EXPECT_EQ(t.skin.Open(package.wstring()), E_FAIL);
        EXPECT_TRUE(t.skin.WorkingFolder().empty());
        EXPECT_FALSE(t.skin.GetResourceFile());
        EXPECT_EQ(t.WorkingFolders(), 0);
        EXPECT_EQ(t.skin.Save(t.Out("out.qsk").wstring()), E_FAIL);
        EXPECT_FALSE(fs::exists(t.Out("out.qsk")));
    }
}

// The layout writes positions and sizes into the model while it draws: the saved descriptions must be
// the same whichever previews were drawn, in whatever order, with whatever preview settings (7: seven
// sample candidates; B: the preview drawn at size 36).
TEST(SkinTest, SavedDescriptionsDoNotDependOnTheDrawingOrderOrThePreview) {
    std::string first;
    for (const std::string order : {"H", "V", "HVH", "VHV", "", "7H", "BV", "7BHV"}) {
        SCOPED_TRACE(order);
        TestSkin t;
        std::wstring temp;
        ASSERT_EQ(t.skin.NewFromDefault(t.temp.WPath(), &temp), S_OK);
        preview::CCandidateWin* window = t.skin.GetCandidateWin();
        for (const char c : order) {
            if (c == '7') {
                t.skin.SetPreviewCandidateCount(7, false);
                continue;
            }
            if (c == 'B') {
                window->SetFontSize(36);
                continue;
            }
            HBITMAP drawn = c == 'H' ? t.skin.RenderCandidateH() : t.skin.RenderCandidateV();
            ASSERT_NE(drawn, nullptr);
            DeleteObject(drawn);
        }
        const int shown = window->GetLayoutMode();
        const int count = t.skin.PreviewCandidateCount();
        const LONG size = window->GetDisplayFont(preview::CandidateFont::Num).lfHeight;
        ASSERT_EQ(t.skin.Save(t.Out("saved.qsk").wstring()), S_OK);
        // The orientation and the preview's settings shown before are shown after.
        EXPECT_EQ(window->GetLayoutMode(), shown);
        EXPECT_EQ(t.skin.PreviewCandidateCount(), count);
        EXPECT_EQ(window->GetDisplayFont(preview::CandidateFont::Num).lfHeight, size);
        const std::string saved = ReadPackageEntry(t.Out("saved.qsk"), "Candidate.xml");
        ASSERT_FALSE(saved.empty());
        if (first.empty()) first = saved;
        EXPECT_TRUE(saved == first) << "candidate.xml differs";
    }
}

// Saving keeps the attributes of a description's root that the saved format does not write itself: the
// status bar reads its version from "Version", which would read 0 after any save without it.
TEST(SkinTest, SavingKeepsTheRootAttributesOfTheDescriptions) {
    TestSkin t;
    std::wstring temp;
    ASSERT_EQ(t.skin.NewFromDefault(t.temp.WPath(), &temp), S_OK);
    t.skin.GetStatusWin()->SetDocumentAttributes({{"version", "1.0"}, {"Version", "3.2"}, {"origin", "x"}});
    ASSERT_EQ(t.skin.Save(t.Out("first.qsk").wstring()), S_OK);
    // Read back and saved again: what the package's root had goes on.
    ASSERT_EQ(t.skin.Open(t.Out("first.qsk").wstring()), S_OK);
    EXPECT_EQ(t.skin.GetStatusWin()->GetStatusVersion(), (3 << 16) | 2);
    ASSERT_EQ(t.skin.Save(t.Out("second.qsk").wstring()), S_OK);
    const std::string status = ReadPackageEntry(t.Out("second.qsk"), "Status.xml");
    EXPECT_NE(status.find("<UI version=\"1.0\" Version=\"3.2\" origin=\"x\">"), std::string::npos)
        << status.substr(0, 200);
    TestSkin reread;
    ASSERT_EQ(reread.skin.Open(t.Out("second.qsk").wstring()), S_OK);
    EXPECT_EQ(reread.skin.GetStatusWin()->GetStatusVersion(), (3 << 16) | 2);
}

TEST(SkinTest, CloseAndReopenRemoveTheWorkingFolder) {
    TestSkin t;
    ASSERT_EQ(t.skin.Open((kSkins / "full.qsk").wstring()), S_OK);
    const fs::path first(win32::ToNativePath(t.skin.WorkingFolder()));
    EXPECT_TRUE(fs::exists(first / "Readme.TXT"));
    ASSERT_EQ(t.skin.Open((kStorage / "infozip.qsk").wstring()), S_OK);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(t.WorkingFolders(), 1);
    t.skin.Close();
    EXPECT_EQ(t.WorkingFolders(), 0);
}

// Whatever fails while saving, the failure is reported and the package saved before stays as it was.
TEST(SkinTest, AFailedSaveKeepsThePreviousPackage) {
    enum Fault { TargetFolderIsAFile, SkinXmlBlocked, FileSizeLimit };
    for (Fault fault : {TargetFolderIsAFile, SkinXmlBlocked, FileSizeLimit}) {
        SCOPED_TRACE(fault);
        TestSkin t;
        ASSERT_EQ(t.skin.Open((kSkins / "full.qsk").wstring()), S_OK);
        fs::path target = t.Out("skin.qsk");
        ASSERT_EQ(t.skin.Save(target.wstring()), S_OK);
        if (fault == TargetFolderIsAFile) {
            // Root may write into any folder, so the folder that cannot take the package is a file.
            testsupport::WriteFileBytes(t.Out("blocker"), "old");
            target = t.Out("blocker") / "skin.qsk";
        }
        const std::string before =
            testsupport::ReadFileBytes(fault == TargetFolderIsAFile ? t.Out("blocker") : target);
        if (fault == SkinXmlBlocked) {
            const fs::path xml = fs::path(win32::ToNativePath(t.skin.WorkingFolder())) / "skin.xml";
            fs::remove(xml);
            fs::create_directories(xml / "full");
        }
        HRESULT hr = S_OK;
        if (fault == FileSizeLimit) {
            // The package is far larger than the limit; the small XML files are not.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{2048, 2048};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::_exit(SUCCEEDED(t.skin.Save(target.wstring())) ? 0 : 3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            hr = WEXITSTATUS(status) == 0 ? S_OK : E_FAIL;
        } else {
            hr = t.skin.Save(target.wstring());
        }
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(testsupport::ReadFileBytes(fault == TargetFolderIsAFile ? t.Out("blocker") : target),
                  before);
        // No temporary file is left next to the package.
        for (const auto& entry : fs::directory_iterator(t.temp.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "skin.qsk" || name == "blocker" || name.rfind("ZUNOSkinEditor-", 0) == 0)
                << name;
        }
    }
}

// Two editors open and save at the same moment; neither sees or removes the other's files.
TEST(SkinTest, ProcessesOpeningAndSavingTogetherStayApart) {
    testsupport::TempDir temp;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            ::close(gate[1]);
            char c;
            (void)::read(gate[0], &c, 1);  // returns when the parent closes the gate: both start together
            bool ok = true;
            for (int round = 0; round < 5 && ok; ++round) {
                CSkin skin;
                skin.SetTempFolder(temp.WPath());
                ok = skin.Open((kSkins / "full.qsk").wstring()) == S_OK;
                skin.info.name = L"child " + std::to_wstring(i);
                const fs::path target = temp.Path() / ("child" + std::to_string(i) + ".qsk");
                ok = ok && skin.Save(target.wstring()) == S_OK;
                CSkin check;
                check.SetTempFolder(temp.WPath());
                ok = ok && check.Open(target.wstring()) == S_OK && check.info.name == skin.info.name;
                ok = ok && fs::exists(fs::path(win32::ToNativePath(check.WorkingFolder())) / "data.bin");
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Both cleaned up after themselves.
    const fs::path root(win32::ToNativePath(zuno::PrivateSkinFolder(temp.WPath())));
    EXPECT_TRUE(fs::is_empty(root));
}

TEST(SkinTest, NewOpensTheBuiltInSkinWithAFreshIdentifier) {
    TestSkin t;
    std::wstring path;
    ASSERT_EQ(t.skin.NewFromDefault(t.temp.WPath(), &path), S_OK);
    // Opened from memory: no package file, and no working folder until something needs one.
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(t.skin.HasWorkingFolder());
    EXPECT_EQ(t.WorkingFolders(), 0);
    SkinInfo info;
    t.skin.GetSkinInfo(&info);
    EXPECT_EQ(info.name, L"默认皮肤");
    EXPECT_EQ(info.author, L"Brimo");
    EXPECT_EQ(info.version, L"3.0.0.1");
    EXPECT_EQ(info.description, L"Brimo输入法默认皮肤");
    EXPECT_EQ(info.account, L"Brimo输入法");
    EXPECT_EQ(info.time, L"20120822140816724");
    EXPECT_FALSE(info.email.empty());
    EXPECT_TRUE(IsGuidText(info.guid)) << info.guid;
    const BYTE* bytes = nullptr;
    size_t size = 0;
    ASSERT_TRUE(DefaultSkinBytes(&bytes, &size));
    testsupport::WriteFileBytes(t.Out("builtin.qsk"),
                                std::string(reinterpret_cast<const char*>(bytes), size));
    const std::string builtIn = ReadPackageEntry(t.Out("builtin.qsk"), "skin.xml");
    ASSERT_FALSE(builtIn.empty());
    EXPECT_EQ(builtIn.find(win32::WideToUtf8(info.guid)), std::string::npos) << "the guid was not renewed";

    // The first need of the folder makes it, with every entry of the built-in skin in it.
    const fs::path first(win32::ToNativePath(t.skin.WorkingFolder()));
    EXPECT_TRUE(fs::exists(first / "Candidate.xml"));
    EXPECT_TRUE(fs::exists(first / "main_backgroundH.png"));
    EXPECT_EQ(t.WorkingFolders(), 1);

    // New after an open skin: the old working folder goes, the identifier is new again.
    const std::wstring firstGuid = info.guid;
    ASSERT_EQ(t.skin.NewFromDefault(t.temp.WPath(), &path), S_OK);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_NE(t.skin.info.guid, firstGuid);
    EXPECT_EQ(t.WorkingFolders(), 0);
}

namespace {

// The default skin's files plus `extra` entries of 64 KiB of noise each (stored: they do not compress), and
// one entry in a sub-folder, zipped by Python's zipfile: a large skin whose unpacking takes a while.
fs::path MakeLargeSkin(const fs::path& folder, int extra) {
    const fs::path package = folder / "large.qsk";
    const std::string script =
        "import os, random, sys, zipfile\n"
        "src, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for f in sorted(os.listdir(src)):\n"
        "        z.write(os.path.join(src, f), f)\n"
        "    r = random.Random(7)\n"
        "    for i in range(n):\n"
        "        z.writestr(zipfile.ZipInfo('extra_%03d.bin' % i), bytes(r.getrandbits(8) for _ in "
        "range(65536)),"
        " zipfile.ZIP_STORED)\n"
        "    z.writestr(zipfile.ZipInfo('deep/last.txt'), 'the last entry')\n";
    const fs::path py = folder / "make_large.py";
    testsupport::WriteFileBytes(py, script);
    const std::string cmd = "python3 '" + py.string() + "' '" + ZUNO_SOURCE_DIR +
                            "/resources/default-skin' '" + package.string() + "' " + std::to_string(extra);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return package;
}

}  // namespace

// A large skin is shown before it is unpacked: an entry is found by whoever asks for it first, a save of the
// untouched skin writes every entry of the original, and closing in the middle leaves no folder behind.
TEST(SkinTest, LargeSkinsOpenAtOnceAndSaveWhole) {
    testsupport::TempDir inputs;
    const fs::path large = MakeLargeSkin(inputs.Path(), 120);
    const std::string original = testsupport::ReadFileBytes(large);

    {
        // Asked for before the unpacking has (most likely) reached it: read from the package itself.
        TestSkin t;
        ASSERT_EQ(t.skin.Open(large.wstring()), S_OK);
        ASSERT_NE(t.skin.GetCandidateWin(), nullptr);
        BYTE* data = nullptr;
        DWORD length = 0;
        ASSERT_EQ(t.skin.GetResourceFile()->ReadEntry(L"\\deep\\last.txt", &data, &length), S_OK);
        zuno::EntryBuffer bytes(data);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), length), "the last entry");
        SkinInfo info;
        t.skin.GetSkinInfo(&info);
        EXPECT_EQ(info.name, L"默认皮肤");

        // Saved untouched: every entry of the original, with its bytes (the descriptions are written anew).
        ASSERT_EQ(t.skin.Save(t.Out("saved.qsk").wstring()), S_OK);
        EXPECT_TRUE(fs::exists(fs::path(win32::ToNativePath(t.skin.WorkingFolder())) / "deep" / "last.txt"));
        const std::vector<Listing> listings = ListPackages({large, t.Out("saved.qsk")});
        ASSERT_EQ(listings.size(), 2u);
        for (const auto& [name, entry] : listings[0]) {
            ASSERT_TRUE(listings[1].count(name)) << name << " is missing from the saved package";
            if (name == "skin.xml" || name == "Candidate.xml" || name == "Status.xml") continue;
            EXPECT_EQ(listings[1].at(name).crc, entry.crc) << name;
        }
        t.skin.Close();
        EXPECT_EQ(t.WorkingFolders(), 0);
    }
    {
        // Closed (and destroyed) while unpacking: no folder is left, the package is as it was.
        TestSkin t;
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(t.skin.Open(large.wstring()), S_OK);
            t.skin.Close();
            EXPECT_EQ(t.WorkingFolders(), 0);
        }
        {
            CSkin other;
            other.SetTempFolder(t.temp.WPath());
            ASSERT_EQ(other.Open(large.wstring()), S_OK);
        }
        EXPECT_EQ(t.WorkingFolders(), 0);
        EXPECT_TRUE(testsupport::ReadFileBytes(large) == original);
    }
    {
        // A picture replaced while the unpacking runs waits for it: the new file is not overwritten by
        // the package's, and the save holds it.
        TestSkin t;
        ASSERT_EQ(t.skin.Open(large.wstring()), S_OK);
        const fs::path picture = inputs.Path() / "new.png";
        fs::copy_file(fs::path(ZUNO_SOURCE_DIR) / "resources" / "default-skin" / "main_backgroundV.png",
                      picture);
        ASSERT_EQ(t.skin.ReplaceBackgroundPicture(SkinBackground::CandidateH, 1, picture.wstring()), S_OK);
        ASSERT_EQ(t.skin.Save(t.Out("edited.qsk").wstring()), S_OK);
        const Listing edited = ListPackage(t.Out("edited.qsk"));
        const Listing source = ListPackage(picture.parent_path() / "large.qsk");
        ASSERT_TRUE(edited.count("main_backgroundH.png"));
        EXPECT_NE(edited.at("main_backgroundH.png").crc, source.at("main_backgroundH.png").crc);
        EXPECT_EQ(edited.at("main_backgroundH.png").crc, source.at("main_backgroundV.png").crc);
        EXPECT_TRUE(edited.count("extra_119.bin"));
    }
}
