# Program resources embedded at build time, found at run time with FindResourceW (platform/win32/
# resource.h). Each embedded file becomes a generated C++ source that holds its bytes and registers them
# by name and type while statics are initialised. The generation runs CMake itself in script mode, so
# the build needs no other tool.
#
# The target must be an executable or a shared library: in a static library nothing refers to the
# generated objects and the linker would drop them. Call the functions in the folder that creates the
# target.

set(ZUNO_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ZunoEmbedResource.cmake")

# Checks a resource name or type and records it for the target, so that one target cannot embed two
# resources of the same name and type.
function(_zuno_claim_resource target name type)
    if(name STREQUAL "" OR type STREQUAL "")
        message(FATAL_ERROR "zuno_embed_resources(${target}): empty resource name or type")
    endif()
    foreach(value IN ITEMS "${name}" "${type}")
        if(value MATCHES "[\\\\\"]" OR value MATCHES "^#0*$")
            message(FATAL_ERROR "zuno_embed_resources(${target}): unusable resource name or type '${value}'")
        endif()
    endforeach()
    # Numbers written "#n" compare as numbers, strings without regard to ASCII case, as FindResourceW does.
    set(keys "")
    foreach(value IN ITEMS "${name}" "${type}")
        if(value MATCHES "^#0*([1-9][0-9]*)$")
            list(APPEND keys "#${CMAKE_MATCH_1}")
        else()
            string(TOUPPER "${value}" upper)
            list(APPEND keys "${upper}")
        endif()
    endforeach()
    string(JOIN "|" key ${keys})
    get_target_property(claimed ${target} ZUNO_EMBEDDED_RESOURCES)
    if(NOT claimed)
        set(claimed "")
    endif()
    if(key IN_LIST claimed)
        message(FATAL_ERROR "zuno_embed_resources(${target}): resource '${name}' of type '${type}' embedded twice")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY ZUNO_EMBEDDED_RESOURCES "${key}")
endfunction()

# Adds the rule that turns one file into a registering source and gives that source to the target.
function(_zuno_embed_one target input name type)
    get_target_property(kind ${target} TYPE)
    if(NOT kind MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
        message(FATAL_ERROR "zuno_embed_resources(${target}): needs an executable or a shared library, not ${kind}")
    endif()
    _zuno_claim_resource(${target} "${name}" "${type}")
    get_target_property(count ${target} ZUNO_EMBEDDED_COUNT)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(TARGET ${target} PROPERTY ZUNO_EMBEDDED_COUNT ${count})
    string(MAKE_C_IDENTIFIER "${name}" ident)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/zuno_resources/${target}/${count}_${ident}.cpp")
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}" "-DNAME=${name}" "-DTYPE=${type}"
            -P "${ZUNO_EMBED_SCRIPT}"
        DEPENDS "${input}" "${ZUNO_EMBED_SCRIPT}"
        COMMENT "Embedding resource ${name} (${type})"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
    target_link_libraries(${target} PRIVATE zuno_win32)
endfunction()

# zuno_embed_resources(<target>
#     FILES <file>...      relative to the current source folder, or absolute
#     [TYPE <type>]        a string, or "#<n>" for a number; raw data (number 10) when left out
#     [NAMES <name>...]    one per file, "#<n>" for a number; by default the file's name, or with
#                          BASE_DIR its path below that folder with "/" between the parts
#     [BASE_DIR <dir>])
function(zuno_embed_resources target)
    cmake_parse_arguments(ARG "" "TYPE;BASE_DIR" "FILES;NAMES" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zuno_embed_resources(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_TYPE)
        set(ARG_TYPE "#10")
    endif()
    list(LENGTH ARG_FILES fileCount)
    list(LENGTH ARG_NAMES nameCount)
    if(nameCount GREATER 0 AND NOT nameCount EQUAL fileCount)
        message(FATAL_ERROR "zuno_embed_resources(${target}): ${fileCount} files but ${nameCount} names")
    endif()
    if(ARG_BASE_DIR)
        get_filename_component(base "${ARG_BASE_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    set(index 0)
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(nameCount GREATER 0)
            list(GET ARG_NAMES ${index} name)
        elseif(ARG_BASE_DIR)
            file(RELATIVE_PATH name "${base}" "${input}")
        else()
            get_filename_component(name "${input}" NAME)
        endif()
        _zuno_embed_one(${target} "${input}" "${name}" "${ARG_TYPE}")
        math(EXPR index "${index} + 1")
    endforeach()
endfunction()

# zuno_embed_zipped_folder(<target> NAME <name> FOLDER <dir> [TYPE <type>] [PACKAGE_VARIABLE <var>])
# Packs every file below the folder into one ZIP package at build time (CMake's own archiver; entry
# names are the paths below the folder) and embeds the package as one resource. The package is rebuilt
# when a file is changed, added or removed (a changed file list re-runs the configuration). <var>, when
# given, receives the package's path in the build tree (an output of a rule of the current folder).
function(zuno_embed_zipped_folder target)
    cmake_parse_arguments(ARG "" "NAME;FOLDER;TYPE;PACKAGE_VARIABLE" "" ${ARGN})
    if(NOT ARG_NAME OR NOT ARG_FOLDER)
        message(FATAL_ERROR "zuno_embed_zipped_folder(${target}): NAME and FOLDER are needed")
    endif()
    if(NOT ARG_TYPE)
        set(ARG_TYPE "#10")
    endif()
    get_filename_component(folder "${ARG_FOLDER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
    if(NOT files)
        message(FATAL_ERROR "zuno_embed_zipped_folder(${target}): ${folder} holds no files")
    endif()
    list(SORT files)
    set(absolute "")
    foreach(file IN LISTS files)
        list(APPEND absolute "${folder}/${file}")
    endforeach()
    string(MAKE_C_IDENTIFIER "${ARG_NAME}" ident)
    set(package "${CMAKE_CURRENT_BINARY_DIR}/zuno_resources/${target}/${ident}.zip")
    add_custom_command(OUTPUT "${package}"
        COMMAND "${CMAKE_COMMAND}" -E rm -f "${package}"
        COMMAND "${CMAKE_COMMAND}" -E tar cf "${package}" --format=zip -- ${files}
        WORKING_DIRECTORY "${folder}"
        DEPENDS ${absolute}
        COMMENT "Packing ${folder} for resource ${ARG_NAME}"
        VERBATIM)
    _zuno_embed_one(${target} "${package}" "${ARG_NAME}" "${ARG_TYPE}")
    if(ARG_PACKAGE_VARIABLE)
        set(${ARG_PACKAGE_VARIABLE} "${package}" PARENT_SCOPE)
    endif()
endfunction()
