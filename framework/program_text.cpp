// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 to UTF-8 and back.
#include "framework/program_text.h"

namespace {

// The characters of bytes 0x80 to 0x9F, where Latin-1 has control codes (0: undefined).
constexpr char16_t WESTERN_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Has no byte in the code page, so ByteOf turns it into '?'.
constexpr char32_t REPLACEMENT = 0xFFFD;

// Splits the code into six-bit groups behind a lead byte that tells the length: 0xE9 becomes C3
// A9, and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {  // the code page's characters all lie in the Basic Multilingual Plane
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

char ByteOf(char32_t code) {
    // In these two ranges the code page and Unicode agree. Codes 0x80 to 0x9F fall through to the
    // table, which does not hold them, and end as '?'.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    // The index is the byte's distance from 0x80: 0x2122 stands at index 25 and gives 0x99.
    for (unsigned i = 0; i < 32; ++i)
        if (WESTERN_HIGH[i] != 0 && WESTERN_HIGH[i] == code)
            return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

char32_t ProgramCharacter(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? WESTERN_HIGH[byte - 0x80] : byte;
}

std::string ProgramTextToUtf8(std::string_view text) {
    std::string utf8;
    // A lower bound, since each byte gives one to three bytes of UTF-8; the string grows where
    // needed.
    utf8.reserve(text.size());
    for (const char c : text) {
        const char32_t code = ProgramCharacter(static_cast<unsigned char>(c));
        // Code 0 means either a real NUL or an undefined byte, and the source byte tells them
        // apart: a NUL is kept.
        AppendUtf8(utf8, code == 0 && c != '\0' ? U'?' : code);
    }
    return utf8;
}

// The caller must pass at < utf8.size(), as the lead byte is read unchecked.
Utf8Character DecodeUtf8(std::string_view utf8, std::size_t at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80)
        return {lead, 1};
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could start only overlong forms, and
    // 0xF5 upwards would lie past U+10FFFF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // Tested before the loop below, which would otherwise read past the end of a character cut
    // short.
    if (length == 0 || at + length > utf8.size())
        return {REPLACEMENT, 1};
    // Keeps the lead byte's payload bits: the mask is 0x1F for length 2, 0x0F for 3 and 0x07 for
    // 4.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[at + k]);
        if ((next & 0xC0) != 0x80)
            return {REPLACEMENT, 1};
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are no characters.
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and ED A0 80 to the
    // surrogate 0xD800.
    if (code < SMALLEST[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {REPLACEMENT, 1};
    return {code, length};
}

std::string ProgramTextFromUtf8(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Character c = DecodeUtf8(utf8, at);
        text += ByteOf(c.code);
        at += c.length;
    }
    return text;
}
