// SPDX-License-Identifier: GPL-3.0-or-later
// The program's 8-bit text is the Western code page (Windows-1252), as its own strings are: the
// one pair of converters between it and the UTF-8 of everything else (the system, the title,
// the fonts, the page, accessible names).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character a byte of the program's text stands for; 0 for the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t ProgramCharacter(unsigned char byte);

// In UTF-8; an undefined byte shows as '?'.
std::string ProgramTextToUtf8(std::string_view text);

// From UTF-8: a character the code page lacks, and each byte of broken, overlong or surrogate
// UTF-8, becomes '?'.
std::string ProgramTextFromUtf8(std::string_view utf8);

// The UTF-8 character that starts at utf8[at] and its length in bytes; a byte that starts no
// valid character is one byte long, with code U+FFFD.
struct Utf8Character {
    char32_t code;
    std::size_t length;
};
Utf8Character DecodeUtf8(std::string_view utf8, std::size_t at);
