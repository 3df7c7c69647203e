// Runs look-ups, puts and removes on a settings block made of the fuzzer's bytes: whatever the bytes say,
// no operation may read or write outside the block.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imeshare/share_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    imeshare::ShareBlock block(bytes.data(), bytes.size());
    static const char* const keys[] = {"FT.Enable", "ft.enable",          "Version", "a", "",
                                       "zz",        "Langbar.EnableFloat"};
    std::string value;
    for (const char* key : keys) block.Get(key, &value);
    block.IsValid();
    block.Put("FT.Enable", "true");
    block.Put("ft.ENABLE", "false!");  // replace with a longer value
    block.Put("Version", "3");
    block.Put("a", std::string(size % 97, 'v'));
    block.Remove("Version");
    block.Remove("zz");
    block.Put("Version", "");  // replace with a shorter value or add again
    for (const char* key : keys) block.Get(key, &value);
    block.Remove("a");
    block.Remove("FT.Enable");
    return 0;
}
