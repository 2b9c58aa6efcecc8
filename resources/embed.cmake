# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a C++ source that holds the given files as byte arrays and a lookup by path.
# Called with -DOUTPUT=... -DROOT=... -DFILES=a,b,c (paths relative to ROOT).
set(body "// Generated from the files under resources/; do not edit.\n#include <cstdint>\n#include <span>\n#include <string_view>\n\nnamespace {\n")
string(REPLACE "," ";" FILES "${FILES}")
set(table "")
set(index 0)
# Each file is stored as gzip (without a name or a time, so that the same file gives the same
# bytes) where that is smaller; the program's resource module inflates it once, at its load.
find_program(GZIP gzip REQUIRED)
foreach(path IN LISTS FILES)
    if(EXISTS "${ROOT}/${path}")
        execute_process(COMMAND ${GZIP} -9nc "${ROOT}/${path}" OUTPUT_FILE "${OUTPUT}.gz"
                        RESULT_VARIABLE failed)
        file(SIZE "${ROOT}/${path}" plain)
        file(SIZE "${OUTPUT}.gz" packed)
        if(NOT failed AND packed LESS plain)
            file(READ "${OUTPUT}.gz" hex HEX)
        else()
            file(READ "${ROOT}/${path}" hex HEX)
        endif()
        file(REMOVE "${OUTPUT}.gz")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND body "const std::uint8_t file${index}[] = {${bytes}};\n")
        string(APPEND table "    {\"${path}\", file${index}},\n")
        math(EXPR index "${index} + 1")
    endif()
endforeach()
string(APPEND body "struct Entry { std::string_view path; std::span<const std::uint8_t> bytes; };\n")
string(APPEND body "const Entry entries[] = {\n${table}    {\"\", {}}};\n}  // namespace\n\n")
string(APPEND body "std::span<const std::uint8_t> EmbeddedFile(std::string_view path) {\n    for (const Entry& e : entries)\n        if (!e.path.empty() && e.path == path) return e.bytes;\n    return {};\n}\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
