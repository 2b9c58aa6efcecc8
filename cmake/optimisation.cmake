# SPDX-License-Identifier: GPL-3.0-or-later
# Every optimisation flag that differs from the build type's, with its reason, in one place:
# quorvel_optimise() runs once the tree's targets are defined (the top CMakeLists.txt calls it
# last), so that no folder's file has flags of its own to be found there.
function(quorvel_optimise)
    # The per-sample loops of the mixer, which runs on the audio thread, and of the slots' samples,
    # which lay whole loops for Listen and Record, are worth vectorising; GCC's -O2 cost model
    # leaves them out.
    set(vectorise "-ftree-vectorize;$<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>")
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/framework/sound_mixer.cpp
                 TARGET_DIRECTORY quorvel_framework APPEND PROPERTY COMPILE_OPTIONS ${vectorise})
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/audio/slot_samples.cpp
                 TARGET_DIRECTORY quorvel_program APPEND PROPERTY COMPILE_OPTIONS ${vectorise})

    # The present's loops over every window pixel are written for the vectoriser, which -O2 keeps
    # from all but the cheapest loops.
    if(TARGET quorvel_sdl)
        set_property(SOURCE ${CMAKE_SOURCE_DIR}/backends/sdl/sdl_present.cpp
                     TARGET_DIRECTORY quorvel_sdl APPEND PROPERTY COMPILE_OPTIONS
                     $<$<NOT:$<CONFIG:Debug>>:-O3>)
    endif()

    # The loudness stage and the limiter of an imported sound, the BS.1770 measure and the sound
    # generator's recipes are heavy on arithmetic: -O2 in every build, so that an import and the
    # generation stay quick in a debug build too.
    foreach(target quorvel_sound_shaping quorvel_loudness quorvel_bs1770 quorvel_sound_recipes)
        if(TARGET ${target})
            target_compile_options(${target} PRIVATE -O2)
        endif()
    endforeach()

    # In the browser the program is what a school's line carries before the first frame, so it is
    # compiled for size; the stages that shape an imported sound keep their -O2 (above), and so
    # do the slots' samples, which Listen and Record lay whole. (The page's mix is a module of its
    # own, backends/web's quorvel_mixer.)
    if(EMSCRIPTEN)
        foreach(target quorvel_wav quorvel_framework quorvel_scale_setting quorvel_program_text
                quorvel_program_options quorvel_posix quorvel_program quorvel_catalogue
                quorvel_kept_files)
            target_compile_options(${target} PRIVATE -Oz)
        endforeach()
        set_property(SOURCE ${CMAKE_SOURCE_DIR}/audio/slot_samples.cpp
                     TARGET_DIRECTORY quorvel_program APPEND PROPERTY COMPILE_OPTIONS -O2)
    endif()
endfunction()
