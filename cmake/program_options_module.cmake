# SPDX-License-Identifier: GPL-3.0-or-later
# The page's module of the program's option names, written from program/program_options.h (and
# the settings' words for a switch, from settings/settings.h), so that the address names the
# flags and settings as the program reads them: for the page's script and for the unit tests of
# its modules alike.
function(quorvel_program_options_module output)
    set(header ${CMAKE_SOURCE_DIR}/program/program_options.h)
    set(settings ${CMAKE_SOURCE_DIR}/settings/settings.h)
    # A name: inline constexpr std::string_view KIOSK_SWITCH = "kiosk";
    set(name_line "^inline constexpr std::string_view ([A-Z_]+) = \"([^\"]*)\";")
    # A setting of two words: inline constexpr CChoiceWords TOUCH_WORDS{"tocco", "semplice", ...};
    set(word "\"([^\"]*)\"")
    set(choice_line "^inline constexpr CChoiceWords ([A-Z_]+){${word}, ${word}, ${word}};")
    # The words of a switch: inline constexpr std::string_view SWITCH_OFF_WORDS[] = {"no", ...};
    set(words_line "^inline constexpr std::string_view ([A-Z_]+)\\[\\] = {(${word}(, ${word})*)};")
    file(STRINGS ${header} lines REGEX "${name_line}|${choice_line}")
    file(STRINGS ${settings} words ENCODING UTF-8 REGEX "${words_line}")
    list(APPEND lines "${words}")
    set(names "")
    foreach(line IN LISTS lines)
        if(line MATCHES "${name_line}")
            string(APPEND names "const ${CMAKE_MATCH_1} = '${CMAKE_MATCH_2}';\n")
        elseif(line MATCHES "${choice_line}")
            string(APPEND names "const ${CMAKE_MATCH_1} = "
                   "{name: '${CMAKE_MATCH_2}', on: '${CMAKE_MATCH_3}', off: '${CMAKE_MATCH_4}'};\n")
        elseif(line MATCHES "${words_line}")
            string(REPLACE "\"" "'" list "${CMAKE_MATCH_2}")
            string(APPEND names "const ${CMAKE_MATCH_1} = [${list}];\n")
        endif()
    endforeach()
    string(STRIP "${names}" QUORVEL_PROGRAM_OPTION_NAMES)
    configure_file(${CMAKE_SOURCE_DIR}/backends/web/page/program_options.js.in ${output} @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header} ${settings})
endfunction()
