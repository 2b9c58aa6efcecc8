# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the folder the tests take the program's sounds from: the 30 generated files, by name,
# and beside them recordings, as build/sounds holds once a user has recorded there. A test that
# took a whole folder's files instead of the 30 would find QUORVEL0.WAV already there.
#   cmake -DFROM=build/sounds -DTO=folder -DNAMES=sounds/names.txt -P plant_sounds.cmake
file(STRINGS ${NAMES} names)
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
foreach(name IN LISTS names)
    if(NOT EXISTS ${FROM}/${name}.WAV)
        message(STATUS "The sounds are not built; the tests that need them skip")
        return()
    endif()
    file(COPY_FILE ${FROM}/${name}.WAV ${TO}/${name}.WAV)
endforeach()
file(COPY_FILE ${FROM}/CANE.WAV ${TO}/QUORVEL0.WAV)
file(COPY_FILE ${FROM}/MARE.WAV ${TO}/QUORVEL1.WAV)
file(WRITE ${TO}/NOTES.TXT "A teacher's notes beside the sounds.\n")
