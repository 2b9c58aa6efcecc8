# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack after it made the package: the .deb's own members written again in ar's
# deterministic mode (mode 644, owner 0), as cpack gives them the builder's umask.
find_program(AR ar REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(work "${package}.members")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}")
    execute_process(COMMAND ${AR} t "${package}" OUTPUT_VARIABLE members
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" members "${members}")
    execute_process(COMMAND ${AR} x "${package}" WORKING_DIRECTORY "${work}"
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${package}")
    execute_process(COMMAND ${AR} rcD "${package}" ${members} WORKING_DIRECTORY "${work}"
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${work}")
endforeach()
