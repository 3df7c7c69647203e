# Where the program and the files it reads at run time go, in the build tree and when installed.
#
# Executables are built into bin/ of the build tree, and the run-time files are copied to the place the
# installation gives them relative to bin/. The program finds them from its own location
# (GetProgramDataFolder), so a program run from the build tree, an installed one and a moved installation
# all find them the same way, and no absolute path into the source or build tree is compiled in.
include(GNUInstallDirs)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}")
set(ZUNO_DATA_DIR "${CMAKE_INSTALL_DATADIR}/zuno-skin-editor")
file(RELATIVE_PATH ZUNO_DATA_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/zuno-skin-editor")

# The program's run-time files: source path relative to resources/ → folder below the data folder.
set(ZUNO_RUNTIME_FILES fontconfig/zuno-aliases.conf)

# Copies the run-time files into the build tree and installs them with the program. Call after the
# executable's target exists.
function(zuno_install_program target)
    foreach(file IN LISTS ZUNO_RUNTIME_FILES)
        get_filename_component(folder "${file}" DIRECTORY)
        configure_file("${PROJECT_SOURCE_DIR}/resources/${file}" "${PROJECT_BINARY_DIR}/${ZUNO_DATA_DIR}/${file}"
            COPYONLY)
        install(FILES "${PROJECT_SOURCE_DIR}/resources/${file}" DESTINATION "${ZUNO_DATA_DIR}/${folder}")
    endforeach()
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endfunction()
