# cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<name> -DTYPE=<type> -P ZunoEmbedResource.cmake
# Writes a C++ source that holds the bytes of INPUT and registers them as the program resource NAME of
# type TYPE (see ZunoResources.cmake).
foreach(var INPUT OUTPUT NAME TYPE)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "ZunoEmbedResource: ${var} is not set")
    endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
if(size EQUAL 0)
    # An array cannot be empty; the registered size stays 0.
    set(bytes "0")
else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Sixteen bytes a line keeps the source readable for tools and diffs.
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
        "\\1\n    " bytes "${bytes}")
endif()

# Wide literals: the names were checked to hold no backslash or quote.
set(content "// Generated from ${INPUT} by ZunoEmbedResource.cmake; edits are lost on the next build.
#include \"platform/win32/resource.h\"

namespace {

alignas(16) const unsigned char kBytes[] = {
    ${bytes}
};
const ProgramResource kResource(L\"${NAME}\", L\"${TYPE}\", kBytes, ${size}u);

}  // namespace
")
file(WRITE "${OUTPUT}" "${content}")
