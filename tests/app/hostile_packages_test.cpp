// The headless run on hostile and unusual packages, run as a user would run it: each input (made by
// make_hostile_packages.py, or here with mkfifo, chmod, links and Python's zipfile) must give the exit
// status and message expected, leave the package byte for byte as it was when the run fails, and stay within
// one second of processor time and 200 MB of memory (checked with getrusage; outside sanitizer builds the
// data segment is also capped with setrlimit, and every child's processor time is capped as a hang guard).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

using apptest::kSanitized;
using apptest::Launch;
using apptest::Outcome;

constexpr long kMaxMemoryKb = 200 * 1024;
constexpr double kMaxSeconds = 1.0;

// Every child's processor time is capped as a hang guard, and outside sanitizer builds its data segment.
Outcome RunGuarded(Launch launch) {
    launch.cpuSeconds = 10;
    launch.maxDataBytes = rlim_t{kMaxMemoryKb} * 1024;
    return apptest::RunProgram(launch);
}

std::string Sha256(const fs::path& file) {
    std::string command = "sha256sum < '" + file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char digest[65] = {};
    if (!pipe || std::fscanf(pipe.get(), "%64s", digest) != 1) return "?";
    return digest;
}

int Shell(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class HostilePackages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        inputs_ = new testsupport::TempDir();
        const std::string script = std::string(ZUNO_SOURCE_DIR) + "/tests/app/make_hostile_packages.py";
        ASSERT_EQ(Shell("/usr/bin/python3 '" + script + "' '" + inputs_->Path().string() + "'"), 0);
        // A compound document whose conversion works but whose skin.xml has no identifier to renew.
        const fs::path src = inputs_->Path() / "src";
        fs::create_directories(src);
        WriteFileBytes(src / "skin.xml", "<?xml version=\"1.0\"?>\n<Skin><name value=\"x\"/></Skin>\n");
        WriteFileBytes(src / "ui.lua", "-- ui\n");
        ASSERT_EQ(Shell("cd '" + src.string() + "' && gsf createole ../doc_no_guid.qsk skin.xml ui.lua"), 0);
    }
    static void TearDownTestSuite() {
        delete inputs_;
        inputs_ = nullptr;
    }

    // A copy of a generated input in this test's folder.
    fs::path Copy(const std::string& input, const std::string& as = "") {
        const fs::path target = dir_.Path() / (as.empty() ? input : as);
        fs::copy_file(inputs_->Path() / input, target, fs::copy_options::overwrite_existing);
        return target;
    }

    // Runs, prints the row of the results table and checks the common expectations.
    Outcome Check(const std::string& label, const fs::path& package, Launch launch, int status,
                  const std::string& message, bool unchanged) {
        // A FIFO or device is not read here either (that would block).
        const bool regular = fs::is_regular_file(package);
        const std::string before = regular ? Sha256(package) : "-";
        const std::string bytes = regular ? ReadFileBytes(package) : "";
        const Outcome r = RunGuarded(launch);
        const std::string after = regular ? Sha256(package) : "-";
        std::printf("| %-28s | %d | %.2f s | %5ld MB | %.12s -> %.12s | %s", label.c_str(), r.status,
                    r.cpuSeconds, r.maxRssKb / 1024, before.c_str(), after.c_str(),
                    r.err.empty() ? "\n" : r.err.c_str());
        std::fflush(stdout);
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        if (status != 0) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        }
        if (!regular) {
        } else if (unchanged) {
            EXPECT_EQ(before, after);
            EXPECT_EQ(ReadFileBytes(package), bytes);
        } else {
            EXPECT_NE(before, after);
        }
        EXPECT_LT(r.cpuSeconds, kMaxSeconds);
        EXPECT_LT(r.maxRssKb, kMaxMemoryKb);
        return r;
    }

    static testsupport::TempDir* inputs_;
    testsupport::TempDir dir_;
};

testsupport::TempDir* HostilePackages::inputs_ = nullptr;

TEST_F(HostilePackages, RefusedWithinBoundsAndLeftAsTheyWere) {
    struct Case {
        const char* input;
        std::vector<std::string> extra;
        const char* message;
    } cases[] = {
        {"deep_xml.qsk", {"--RESETID"}, "XML elements nest 40001 deep; at most 256 levels are allowed"},
        {"many_attributes.qsk", {"--RESETID"}, "too many elements or attributes"},
        {"big_xml.qsk", {"--RESETID"}, "skin.xml is larger than 16 MiB"},
        {"deep_storages.qsk", {}, "storages nest deeper than 64 levels"},
        {"overlapping_entries.qsk", {"--RESETID"}, "overlapping ZIP entries"},
        {"overlapping_entries.qsk", {}, "overlapping ZIP entries"},
        {"quoted_overlap.qsk", {"--RESETID"}, "overlapping ZIP entries"},
        {"zeros_1gib.qsk", {"--RESETID"}, "its entries unpack to more than 256 MiB"},
        {"shared_sectors.qsk", {}, "is a damaged compound document"},
        {"huge_stream_size_v4.qsk", {}, "contents exceed 256 MiB"},
        {"empty_streams.qsk", {"--RESETID"}, "was not converted: the compound document holds no data"},
        {"case_twins.qsk", {"--RESETID"}, "holds both \"skin.xml\" and \"Skin.xml\""},
        {"no_guid.qsk", {"--RESETID"}, "could not renew the identifier: "},
        {"zeros_1gib_decoy.qsk", {"--RESETID"}, "its entries unpack to more than 256 MiB"},
        {"overlapping_decoy.qsk", {}, "overlapping ZIP entries"},
        {"overlapping_decoy.qsk", {"--RESETID"}, "overlapping ZIP entries"},
        {"good_decoy.qsk", {"--RESETID"}, "several end records naming different directories"},
        {"resetid_reproducer.qsk", {"--RESETID"}, "is not a skin package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const fs::path package = Copy(c.input);
        Launch launch{{"-E", package.string()}};
        launch.args.insert(launch.args.end(), c.extra.begin(), c.extra.end());
        Check(c.input, package, launch, 1, c.message, true);
    }
}

// A second, empty end record in the comment of the real one once hid the directory from the layout check
// while libzip read it: the 1 GiB entry took 20 s and 2 GB before it was refused, the 40 entries sharing one
// stream were accepted. With the decoy the package is refused as it is without, as fast and as small.
TEST_F(HostilePackages, DecoyEndRecordIsRefusedAsThePlainPackageIs) {
    const std::pair<const char*, const char*> pairs[] = {
        {"zeros_1gib.qsk", "zeros_1gib_decoy.qsk"},
        {"overlapping_10mib.qsk", "overlapping_decoy.qsk"},
    };
    for (const auto& [plainName, decoyName] : pairs) {
        SCOPED_TRACE(decoyName);
        const fs::path plain = Copy(plainName, "p.qsk");
        const Outcome a = Check(plainName, plain, Launch{{"-E", plain.string()}}, 1, "", true);
        const fs::path decoy = Copy(decoyName, "p.qsk");
        const Outcome b = Check(decoyName, decoy, Launch{{"-E", decoy.string()}}, 1, "", true);
        EXPECT_EQ(b.err, a.err);
        // The fault cost seconds of CPU (20 s for the 1 GiB entry); a margin of one second keeps a loaded
        // machine's scheduling noise under the sanitizers out of the comparison and still catches it.
        EXPECT_LT(b.cpuSeconds, a.cpuSeconds + 1.0);
        EXPECT_LT(b.maxRssKb, a.maxRssKb + 50 * 1024);
    }
}

TEST_F(HostilePackages, WhatIsNotAPackageOrCannotBeWrittenIsSaidInWords) {
    const fs::path fifo = dir_.Path() / "fifo.qsk";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Check("FIFO", fifo, Launch{{"-E", fifo.string()}}, 1, "is not a regular file", true);
    Check("character device", "/dev/null", Launch{{"-E", "/dev/null", "--RESETID"}}, 1,
          "is not a regular file", true);

    // A conversion that works and an identifier that cannot be renewed: the message says the file changed.
    const fs::path doc = Copy("doc_no_guid.qsk");
    Check("converted, no guid", doc, Launch{{"-E", doc.string(), "--RESETID"}}, 1,
          "converted to ZIP; could not renew the identifier: ", false);
    EXPECT_EQ(ReadFileBytes(doc).substr(0, 4), "PK\x03\x04");

    // Writing fails (here: a file-size limit standing for a full disk).
    const fs::path good = Copy("good.qsk");
    Launch small{{"-E", good.string(), "--RESETID"}};
    small.maxFileSize = 64;
    Check("write fails (EFBIG)", good, small, 1, "cannot write " + good.string() + ": File too large", true);

    // A mistyped option is named once on standard error; the run goes on and succeeds.
    const Outcome r = Check("unknown option", good, Launch{{"-E", good.string(), "--RESTID"}}, 0,
                            "warning: unknown option \"RESTID\" ignored", true);
    // (The package has no candidate window, so the export adds its own warning about the empty preview.)
    size_t named = 0;
    for (size_t at = r.err.find("unknown option"); at != std::string::npos;
         at = r.err.find("unknown option", at + 1))
        ++named;
    EXPECT_EQ(named, 1u) << r.err;
}

TEST_F(HostilePackages, RewritingRespectsPermissionsOwnersAndLinks) {
    const bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    // As root the program runs as another user where the case needs one, so the file system's checks apply.
    const uid_t runner = root ? nobody : static_cast<uid_t>(-1);
    // The other user must reach the files: a folder of its own right below /tmp, not inside the run's
    // private temporary folder.
    char made[] = "/tmp/zuno-permissions-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path base = made;
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code ec;
            fs::permissions(p / "locked", fs::perms::owner_all, ec);
            fs::remove_all(p, ec);
        }
    } removeBase{base};
    fs::permissions(base, fs::perms::all);
    auto copy = [&](const std::string& as) {
        fs::copy_file(inputs_->Path() / "good.qsk", base / as);
        return base / as;
    };
    auto own = [&](const fs::path& p, uid_t uid) {
        if (root) {
            ASSERT_EQ(chown(p.c_str(), uid, uid), 0);
        }
    };

    const fs::path readOnly = copy("read_only.qsk");
    own(readOnly, root ? nobody : getuid());
    chmod(readOnly.c_str(), 0444);
    Launch l{{"-E", readOnly.string(), "--RESETID"}, runner};
    Check("read-only file", readOnly, l, 1, "cannot write " + readOnly.string() + ": Permission denied",
          true);

    if (root) {
        // Another user's file in a folder everybody may write: not replaced, not taken over.
        const fs::path theirs = copy("theirs.qsk");
        chmod(theirs.c_str(), 0644);
        Check("another user's file", theirs, Launch{{"-E", theirs.string(), "--RESETID"}, nobody}, 1,
              "Permission denied", true);
        struct stat st {};
        stat(theirs.c_str(), &st);
        EXPECT_EQ(st.st_uid, 0u);
    }

    const fs::path lockedDir = base / "locked";
    fs::create_directories(lockedDir);
    const fs::path inLocked = lockedDir / "p.qsk";
    fs::copy_file(inputs_->Path() / "good.qsk", inLocked);
    own(inLocked, root ? nobody : getuid());
    chmod(lockedDir.c_str(), 0555);
    Check("read-only folder", inLocked, Launch{{"-E", inLocked.string(), "--RESETID"}, runner}, 1,
          "cannot write " + inLocked.string() + ": Permission denied", true);
    chmod(lockedDir.c_str(), 0755);

    // Mode, owner and group stay; the process (root here) may keep them.
    const fs::path kept = copy("kept.qsk");
    own(kept, nobody);
    chmod(kept.c_str(), 0604);
    Check("mode and owner kept", kept, Launch{{"-E", kept.string(), "--RESETID"}}, 0, "", false);
    struct stat st {};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(st.st_uid, nobody);
        EXPECT_EQ(st.st_gid, nobody);
    }

    // A link is written through: it stays a link and its target gets the new content.
    const fs::path target = copy("target.qsk");
    const fs::path link = base / "link.qsk";
    fs::create_symlink("target.qsk", link);
    Check("symbolic link", target, Launch{{"-E", link.string(), "--RESETID"}}, 0, "", false);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(link), ReadFileBytes(target));
}

TEST_F(HostilePackages, NamesReachTheFileSystemAsTheyAre) {
    // 82 Chinese characters and ".qsk": 250 bytes, near the 255-byte limit of a name.
    std::string longName;
    for (int i = 0; i < 82; ++i) longName += "皮";
    longName += ".qsk";
    const fs::path longPath = Copy("good.qsk", longName);
    Check("250-byte name", longPath, Launch{{"-E", longPath.string(), "--RESETID"}}, 0, "", false);
    // A GBK name ("皮肤.qsk" from an old archiver) that is not UTF-8.
    const fs::path gbk = Copy("good.qsk", "\xC6\xA4\xB7\xF4.qsk");
    Check("non-UTF-8 name", gbk, Launch{{"-E", gbk.string(), "--RESETID"}}, 0, "", false);
    const fs::path doc = Copy("doc_no_guid.qsk", "\xC6\xA4\xB7\xF4.doc.qsk");
    Check("non-UTF-8 name, converted", doc, Launch{{"-E", doc.string()}}, 0, "", false);
    // No temporary file is left behind by any of them.
    for (const auto& e : fs::directory_iterator(dir_.Path())) {
        EXPECT_EQ(e.path().filename().string().rfind(".zuno-", 0), std::string::npos) << e.path();
    }
}

}  // namespace

namespace {

// Renewing the identifier rewrites skin.xml only: every other entry keeps its stored bytes, method, time,
// attributes, extra field and comment, the archive keeps its comment, and the text inside skin.xml keeps its
// white space. Built and compared with Python's zipfile.
TEST_F(HostilePackages, ResetIdKeepsEverythingElse) {
    const fs::path package = dir_.Path() / "fidelity.qsk";
    const fs::path script = dir_.Path() / "fidelity.py";
    WriteFileBytes(script, R"PY(
import struct, sys, zipfile
path, mode = sys.argv[1], sys.argv[2]
def describe(z):
    out = {}
    raw = open(path, 'rb').read()
    for i in z.infolist():
        if i.filename.lower() == 'skin.xml':
            continue
        n, e = struct.unpack('<HH', raw[i.header_offset + 26:i.header_offset + 30])
        start = i.header_offset + 30 + n + e
        out[i.filename] = (i.compress_type, i.date_time, i.external_attr, i.comment, i.extra, i.CRC,
                           raw[start:start + i.compress_size])
    return out, z.comment
if mode == 'make':
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('skin.xml', '<?xml version="1.0" encoding="UTF-8" ?>\n<Skin version="1.0">\n'
                   '<name value="n">  two  spaces\n   and a line </name>\n<guid value="OLD" />\n</Skin>\n',
                   zipfile.ZIP_DEFLATED)
        i = zipfile.ZipInfo('ui.lua', (2001, 2, 3, 4, 5, 6))
        i.compress_type = zipfile.ZIP_STORED
        i.external_attr = 0o100640 << 16
        i.comment = b'entry comment'
        i.extra = struct.pack('<HH4s', 0xCAFE, 4, b'abcd')
        z.writestr(i, '-- ui\n' * 50)
        i = zipfile.ZipInfo('images/a.png', (2010, 10, 10, 10, 10, 10))
        i.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(i, bytes(range(256)) * 40, compresslevel=1)
        z.comment = b'archive comment'
    print(repr(describe(zipfile.ZipFile(path))))
else:
    z = zipfile.ZipFile(path)
    assert z.testzip() is None
    print(repr(describe(z)))
    skin = [n for n in z.namelist() if n.lower() == 'skin.xml']
    assert len(skin) == 1, skin
    text = z.read(skin[0]).decode()
    import xml.etree.ElementTree as ET
    assert ET.fromstring(text).find('name').text == '  two  spaces\n   and a line ', text
    assert 'value="ABCDEFGH"' in text, text
)PY");
    auto python = [&](const std::string& mode) {
        const fs::path out = dir_.Path() / (mode + ".txt");
        EXPECT_EQ(Shell("/usr/bin/python3 '" + script.string() + "' '" + package.string() + "' " + mode +
                        " > '" + out.string() + "'"),
                  0);
        return ReadFileBytes(out);
    };
    const std::string before = python("make");
    Check("rewrite fidelity", package, Launch{{"-E", package.string(), "--RESETID=ABCDEFGH"}}, 0, "", false);
    EXPECT_EQ(python("check"), before);
}

}  // namespace

namespace {

// Renewing the identifier replaces skin.xml where it stands: its place (local header offset and index),
// name, comment, extra fields, attributes (mode 0640 stays 0640) and version fields stay, only the times in
// it become the time of writing; every other entry keeps its local record byte for byte and its central
// record, a name holding a NUL byte included. Packages made by Python's zipfile and by Info-ZIP; the central
// directory is read with struct, as zipfile cuts names at a NUL byte.
TEST_F(HostilePackages, ResetIdReplacesSkinXmlInPlace) {
    const fs::path script = dir_.Path() / "inplace.py";
    WriteFileBytes(script, R"PY(
import os, struct, subprocess, sys, time, zipfile
path, mode, kind = sys.argv[1:4]
SKIN = ('<?xml version="1.0" encoding="UTF-8" ?>\n<Skin version="1.0">\n<name value="n" />\n'
        '<guid value="OLD-GUID" />\n</Skin>\n')
def fields(extra):
    out, k = [], 0
    while k + 4 <= len(extra):
        i, n = struct.unpack('<HH', extra[k:k + 4])
        out.append((i, extra[k + 4:k + 4 + n]))
        k += 4 + n
    return out
def masked(extra, now):
    # The extended timestamp's modification time becomes the time of writing; the rest stays.
    out = []
    for i, d in fields(extra):
        if i == 0x5455 and d[0] & 1:
            if now:
                assert abs(struct.unpack('<i', d[1:5])[0] - time.time()) < 3600, d
            d = d[:1] + b'\0' * 4 + d[5:]
        out.append((i, d))
    return out
def describe(now):
    raw = open(path, 'rb').read()
    end = raw.rfind(b'PK\x05\x06')
    count, size, offset = struct.unpack('<HII', raw[end + 10:end + 20])
    lines, at = [repr(raw[end + 20:])], offset
    for _ in range(count):
        f = struct.unpack('<IHHHHHHIIIHHHHHII', raw[at:at + 46])
        n, e, c, local = f[10], f[11], f[12], f[16]
        name, extra, comment = raw[at + 46:at + 46 + n], raw[at + 46 + n:at + 46 + n + e], raw[at + 46 + n + e:at + 46 + n + e + c]
        ln, le = struct.unpack('<HH', raw[local + 26:local + 30])
        if name.lower() == b'skin.xml':
            lextra = raw[local + 30 + ln:local + 30 + ln + le]
            lines.append(repr(('skin', name, f[1], f[2], f[3] & ~8, masked(extra, now), comment, f[14], oct(f[15] >> 16),
                               local, raw[local + 30:local + 30 + ln], masked(lextra, now))))
        else:
            lines.append(repr((name, f[1:10], f[13:16], extra, comment, raw[local:local + 30 + ln + le + f[8]])))
        at += 46 + n + e + c
    return '\n'.join(lines)
if mode == 'make' and kind == 'python':
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr(zipfile.ZipInfo('ui.lua', (2001, 2, 3, 4, 5, 6)), '-- ui\n' * 20)
        i = zipfile.ZipInfo('skin.xml', (2002, 3, 4, 5, 6, 8))
        i.compress_type = zipfile.ZIP_DEFLATED
        i.external_attr = 0o100640 << 16
        i.comment = b'skin comment'
        i.extra = struct.pack('<HHBi', 0x5455, 5, 1, 1000000000) + struct.pack('<HH4s', 0xCAFE, 4, b'abcd')
        z.writestr(i, SKIN)
        z.writestr(zipfile.ZipInfo('x\x01y.txt'), 'nul in the name')
        z.writestr(zipfile.ZipInfo('images/a.png'), bytes(range(256)) * 8)
        z.comment = b'archive comment'
    raw = open(path, 'rb').read().replace(b'x\x01y.txt', b'x\x00y.txt')
    open(path, 'wb').write(raw)
elif mode == 'make':
    src = os.path.join(os.path.dirname(path), 'src')
    os.makedirs(os.path.join(src, 'images'))
    open(os.path.join(src, 'ui.lua'), 'w').write('-- ui\n' * 20)
    open(os.path.join(src, 'skin.xml'), 'w').write(SKIN)
    open(os.path.join(src, 'images', 'a.png'), 'wb').write(bytes(range(256)) * 8)
    os.chmod(os.path.join(src, 'skin.xml'), 0o640)
    subprocess.check_call(['zip', '-q', path, 'ui.lua', 'skin.xml', 'images/a.png'], cwd=src)
else:
    z = zipfile.ZipFile(path)
    for i in z.infolist():
        if i.filename != 'x':
            z.read(i)
    text = z.read('skin.xml').decode()
    assert 'value="ABCDEFGH"' in text and 'value="n"' in text, text
    if kind == 'infozip':
        subprocess.check_call(['unzip', '-tqq', path])
print(describe(mode != 'make'))
)PY");
    for (const std::string kind : {"python", "infozip"}) {
        SCOPED_TRACE(kind);
        const fs::path package = dir_.Path() / (kind + ".qsk");
        auto python = [&](const std::string& mode) {
            const fs::path out = dir_.Path() / (kind + mode + ".txt");
            EXPECT_EQ(Shell("/usr/bin/python3 '" + script.string() + "' '" + package.string() + "' " + mode +
                            " " + kind + " > '" + out.string() + "'"),
                      0);
            return ReadFileBytes(out);
        };
        const std::string before = python("make");
        ASSERT_NE(before.find("'0o100640'"), std::string::npos) << before;
        Check("in place, " + kind, package, Launch{{"-E", package.string(), "--RESETID=ABCDEFGH"}}, 0, "",
              false);
        EXPECT_EQ(python("check"), before);
    }
}

}  // namespace
