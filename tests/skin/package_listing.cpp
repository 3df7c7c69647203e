/*
 * Lists and reads ZIP packages by running a short Python script through the shell and parsing the
 * text it prints. ListPackages prints a "=" line before each package and one tab-separated line
 * per file entry. Its parser starts a new listing at each "=" and fills that listing through
 * ParseLine. ReadManifest feeds a file through the same ParseLine, so a manifest and a package
 * listing come out as maps that compare directly. ReadPackageEntry takes an entry's raw bytes from
 * the script's standard output.
 */
#include "package_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Collects everything the script writes to standard output. When popen fails it returns an empty
// string. A nonzero exit status fails the current test, but the output read so far is still
// returned.
std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
    // The system's interpreter starts faster than a wrapper found first on the path.
    std::string command = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    command += " -c '" + script + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return out;
}

// "name<TAB>size<TAB>crc32" into `entries`; other lines are ignored.
void ParseLine(const std::string& line, Listing* entries) {
    // Example: "a.png\t609\t1a2b3c4d" gives a=5 and b=9, so the size is substr(6, 3) = "609" and
    // the CRC is the rest, parsed as hex. A line with fewer than two tabs, such as "=", is
    // skipped.
    const size_t a = line.find('\t');
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) return;
    ListedEntry e;
    e.size = std::stoull(line.substr(a + 1, b - a - 1));
    e.crc = static_cast<uint32_t>(std::stoul(line.substr(b + 1), nullptr, 16));
    (*entries)[line.substr(0, a)] = e;
}

}  // namespace

Listing ListPackage(const std::filesystem::path& package) { return ListPackages({package}).front(); }

std::vector<Listing> ListPackages(const std::vector<std::filesystem::path>& packages) {
    const char* script =
        "import sys, zipfile\n"
        "for p in sys.argv[1:]:\n"
        "    print(\"=\")\n"
        "    for i in zipfile.ZipFile(p).infolist():\n"
        "        if not i.is_dir(): print(\"%s\\t%d\\t%08x\" % (i.filename, i.file_size, i.CRC))\n";
    std::vector<std::string> args;
    for (const auto& p : packages) args.push_back(p.string());
    std::istringstream lines(RunPython(script, args));
    std::vector<Listing> out;
    std::string line;
    while (std::getline(lines, line)) {
        // Any lines printed before the first "=" have no listing to go into and are dropped.
        if (line == "=") {
            out.emplace_back();
        } else if (!out.empty()) {
            ParseLine(line, &out.back());
        }
    }
    // Packages with no "=" in the output appear as empty listings, so ListPackage's front() stays
    // valid even when the script prints nothing.
    out.resize(packages.size());
    return out;
}

Listing ReadManifest(const std::filesystem::path& manifest) {
    std::ifstream in(manifest);
    Listing entries;
    std::string line;
    while (std::getline(in, line)) ParseLine(line, &entries);
    return entries;
}

std::string ReadPackageEntry(const std::filesystem::path& package, const std::string& name) {
    const char* script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "sys.stdout.buffer.write(z.read(sys.argv[2]) if sys.argv[2] in z.namelist() else b\"\")\n";
    // The script writes through stdout.buffer, so the bytes arrive unchanged; an entry that is not
    // in the package gives an empty string.
    return RunPython(script, {package.string(), name});
}
