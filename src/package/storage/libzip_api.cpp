/*
 * Loads the libzip shared library once, on first demand, and binds each call the program makes
 * into one process-wide LibzipApi table. Libzip() hands out that table, or null after logging when
 * the library or any call cannot be found. The result is cached, so a failed load is never retried
 * in the same process.
 */
#include "package/storage/libzip_api.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/log/log.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

// Fills `api` from the loaded library; false when a call is missing.
bool Bind(void* library, LibzipApi* api) {
    bool all = true;
    // Each name is looked up even after a miss, so every missing call leaves its field null and
    // the result is false.
    auto take = [&](auto& field, const char* name) {
        // The cast turns dlsym's void* into the field's own function-pointer type, deduced from
        // the field.
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(dlsym(library, name));
        all = all && field != nullptr;
    };
    take(api->close, "zip_close");
    take(api->delete_, "zip_delete");
    take(api->dir_add, "zip_dir_add");
    take(api->discard, "zip_discard");
    take(api->error_fini, "zip_error_fini");
    take(api->error_init, "zip_error_init");
    take(api->error_set, "zip_error_set");
    take(api->error_to_data, "zip_error_to_data");
    take(api->fclose, "zip_fclose");
    take(api->file_add, "zip_file_add");
    take(api->file_set_mtime, "zip_file_set_mtime");
    take(api->fopen_index, "zip_fopen_index");
    take(api->fread, "zip_fread");
    take(api->get_name, "zip_get_name");
    take(api->get_num_entries, "zip_get_num_entries");
    take(api->open_from_source, "zip_open_from_source");
    take(api->set_file_compression, "zip_set_file_compression");
    take(api->source_buffer, "zip_source_buffer");
    take(api->source_buffer_create, "zip_source_buffer_create");
    take(api->source_close, "zip_source_close");
    take(api->source_free, "zip_source_free");
    take(api->source_function_create, "zip_source_function_create");
    take(api->source_keep, "zip_source_keep");
    take(api->source_open, "zip_source_open");
    take(api->source_read, "zip_source_read");
    take(api->source_seek_compute_offset, "zip_source_seek_compute_offset");
    take(api->source_stat, "zip_source_stat");
    take(api->stat_index, "zip_stat_index");
    take(api->stat_init, "zip_stat_init");
    return all;
}

}  // namespace

const LibzipApi* Libzip() {
    // A function-local static is initialised once, even when threads call at the same time; later
    // calls return the stored pointer.
    static const LibzipApi* loaded = [] {
        // The library the program was built with; it stays loaded until the process ends.
        void* library = dlopen(ZUNO_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = dlerror();
            Log(LOG_LEVEL_SYSTEM_ERROR, L"cannot load %s: %s", win32::Utf8ToWide(ZUNO_LIBZIP_SONAME).c_str(),
                win32::Utf8ToWide(why ? why : "").c_str());
            // Every return casts to the same pointer type so that the lambda's return type can be
            // deduced.
            return static_cast<const LibzipApi*>(nullptr);
        }
        // The table is static, so the pointer handed out stays valid for the life of the process.
        static LibzipApi api{};
        if (!Bind(library, &api)) {
            Log(LOG_LEVEL_SYSTEM_ERROR, L"%s lacks a call the program makes",
                win32::Utf8ToWide(ZUNO_LIBZIP_SONAME).c_str());
            return static_cast<const LibzipApi*>(nullptr);
        }
        return static_cast<const LibzipApi*>(&api);
    }();
    return loaded;
}

}  // namespace zuno
