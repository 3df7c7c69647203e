// Benchmarks that start the text engine or the preview windows open the shared settings block and write
// settings files. This gives the program its own block and folders, so that a run never reads or changes
// the user's, and removes them when the program ends.
#pragma once

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win32/shared_mem.h"

namespace benchsupport {

namespace detail {
inline std::string g_folder;
inline std::wstring g_block;

inline void RemovePrivateSettings() {
    std::error_code ec;
    win32::SharedMemory::Remove(g_block);
    std::filesystem::remove_all(g_folder, ec);
}
}  // namespace detail

// A fresh folder zuno-bench-<area>-XXXXXX in the temporary folder as runtime and data folder, and a
// settings block ZUNO_BENCH_<AREA>_<process id>. Call once, first thing in main. When the folder cannot
// be made, the benchmark runs with the user's settings as they are.
inline void UsePrivateSettings(const std::string& area) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("zuno-bench-" + area + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return;
    std::string block = "ZUNO_BENCH_";
    for (char c : area) block += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    block += '_';
    block += std::to_string(getpid());
    detail::g_folder = pattern;
    detail::g_block.assign(block.begin(), block.end());
    setenv("ZUNO_IMESHARE_NAME", block.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    std::atexit(detail::RemovePrivateSettings);  // after the settings block has saved at exit
}

}  // namespace benchsupport
