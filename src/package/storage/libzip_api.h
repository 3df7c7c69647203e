// libzip, loaded when the program first writes or rewrites a ZIP package. Reading packages needs none of it
// (ZipReader), and a library linked to the program is loaded by every run of it: libzip and the
// cryptography library it brings cost each headless export and the editor's start most of a millisecond.
#pragma once

#include <zip.h>

namespace zuno {

// The libzip calls the program makes, taken from the loaded library.
struct LibzipApi {
    decltype(&::zip_close) close;
    decltype(&::zip_delete) delete_;
    decltype(&::zip_dir_add) dir_add;
    decltype(&::zip_discard) discard;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_error_init) error_init;
    decltype(&::zip_error_set) error_set;
    decltype(&::zip_error_to_data) error_to_data;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_file_add) file_add;
    decltype(&::zip_file_set_mtime) file_set_mtime;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_get_name) get_name;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_open_from_source) open_from_source;
    decltype(&::zip_set_file_compression) set_file_compression;
    decltype(&::zip_source_buffer) source_buffer;
    decltype(&::zip_source_buffer_create) source_buffer_create;
    decltype(&::zip_source_close) source_close;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_source_function_create) source_function_create;
    decltype(&::zip_source_keep) source_keep;
    decltype(&::zip_source_open) source_open;
    decltype(&::zip_source_read) source_read;
    decltype(&::zip_source_seek_compute_offset) source_seek_compute_offset;
    decltype(&::zip_source_stat) source_stat;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_stat_init) stat_init;
};

// The library's calls, loaded at the first call; null (logged once) when the library or one of its calls
// cannot be found, in which case nothing can be written as ZIP.
const LibzipApi* Libzip();

}  // namespace zuno
