// Replays a committed seed corpus through a fuzz target's entry function.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Provided by the fuzz target linked with this file; each call receives the bytes of one corpus
// file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // The error_code constructor turns an unreadable folder into an empty walk rather than an
    // exception.
    for (const auto& e : std::filesystem::recursive_directory_iterator(argv[1], ec)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    // Exit status 1 also covers a folder with no regular files, so an empty corpus never counts as
    // a pass.
    if (ec || files.empty()) {
        std::fprintf(stderr, "replay: no corpus files in %s\n", argv[1]);
        return 1;
    }
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        // An empty or unreadable file yields zero bytes, which still go to the target with size 0.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The target's return value is ignored; only a crash or abort inside it fails the replay.
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs from %s\n", files.size(), argv[1]);
    return 0;
}
