// The entries of a ZIP package as Python's zipfile sees them: an independent reader for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ListedEntry {
    uint64_t size = 0;
    uint32_t crc = 0;
};

using Listing = std::map<std::string, ListedEntry>;

// File entries by name (folders left out). Fails the current test when python3 cannot read the package.
Listing ListPackage(const std::filesystem::path& package);
// The same for several packages with one start of the interpreter, in the order given.
std::vector<Listing> ListPackages(const std::vector<std::filesystem::path>& packages);

// Reads a fixture manifest: "name<TAB>size<TAB>crc32" per line.
Listing ReadManifest(const std::filesystem::path& manifest);

// The bytes of one entry, read by Python's zipfile; empty when missing.
std::string ReadPackageEntry(const std::filesystem::path& package, const std::string& name);
