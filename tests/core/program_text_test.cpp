// SPDX-License-Identifier: GPL-3.0-or-later
// The program's 8-bit text (Windows-1252) and UTF-8: every byte from 0x80 both ways, the five
// bytes with no character, and UTF-8 that is broken or holds what the code page lacks.
#include <gtest/gtest.h>

#include <string>

#include "framework/program_text.h"

namespace {

// Bytes 0x80 to 0x9F as the code page defines them, written out here rather than taken from the
// converter's own table; nullptr where it defines nothing. From 0xA0 on each byte is the
// character of the same number.
constexpr const char* WESTERN_HIGH[32] = {
    "€",     nullptr, "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", nullptr, "Ž", nullptr,
    nullptr, "‘",     "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", nullptr, "ž", "Ÿ"};

std::string Utf8Of(char32_t code) {
    return code < 0x800 ? std::string{static_cast<char>(0xC0 | (code >> 6)),
                                      static_cast<char>(0x80 | (code & 0x3F))}
                        : std::string{};
}

TEST(ProgramText, EveryByteAboveAsciiBothWays) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const char* high = byte < 0xA0 ? WESTERN_HIGH[byte - 0x80] : nullptr;
        const std::string utf8 = byte >= 0xA0      ? Utf8Of(static_cast<char32_t>(byte))
                                 : high != nullptr ? std::string(high)
                                                   : std::string("?");
        EXPECT_EQ(ProgramTextToUtf8(text), utf8) << std::hex << byte;
        if (byte >= 0xA0 || high != nullptr) {
            EXPECT_EQ(ProgramTextFromUtf8(utf8), text) << std::hex << byte;
            EXPECT_NE(ProgramCharacter(static_cast<unsigned char>(byte)), 0u) << std::hex << byte;
        } else {
            // No character: shown as '?', and the control code of that number, which is what a
            // reader of it as Latin-1 would make of it, is no character of the program's either.
            EXPECT_EQ(ProgramCharacter(static_cast<unsigned char>(byte)), 0u) << std::hex << byte;
            EXPECT_EQ(ProgramTextFromUtf8(Utf8Of(static_cast<char32_t>(byte))), "?")
                << std::hex << byte;
        }
    }
}

TEST(ProgramText, AsciiAndWholeTextsPassThrough) {
    std::string ascii;
    for (int byte = 0; byte < 0x80; ++byte)
        ascii += static_cast<char>(byte);
    EXPECT_EQ(ProgramTextToUtf8(ascii), ascii);
    EXPECT_EQ(ProgramTextFromUtf8(ascii), ascii);
    EXPECT_EQ(ProgramTextToUtf8("Quorvel \x96 citt\xe0 \x80 \x92"), "Quorvel – città € ’");
    EXPECT_EQ(ProgramTextFromUtf8("(scene = “3”)"),
              "(scene = \x93"
              "3\x94)");
}

TEST(ProgramText, Utf8ThatIsNoCharacterOfTheCodePage) {
    const std::pair<std::string, std::string> cases[] = {
        {"名前", "??"},                // characters it lacks: one '?' each
        {"\xf0\x9f\x8e\xb5!", "?!"},   // one outside the Basic Multilingual Plane
        {"broken \xc3", "broken ?"},   // cut short at the end
        {"\xe2\x80x", "??x"},          // cut short before a letter
        {"\xc0\xaf", "??"},            // an overlong '/' is no '/'
        {"\xe0\x80\xaf", "???"},       // nor a longer overlong one
        {"\xed\xa0\x80", "???"},       // a surrogate half
        {"\xf4\x90\x80\x80", "????"},  // past U+10FFFF
        {"\x80\xbf", "??"},            // continuation bytes alone
        {"\xff\xfe", "??"},            // bytes UTF-8 never uses
        {"\xef\xbf\xbd", "?"},         // the replacement character itself
    };
    for (const auto& [utf8, text] : cases)
        EXPECT_EQ(ProgramTextFromUtf8(utf8), text) << utf8;
}

TEST(ProgramText, DecodesOneCharacterAtATime) {
    const std::string utf8 = "a\xc3\xa8\xe2\x82\xac\xf0\x9f\x8e\xb5\xc3";
    const Utf8Character expected[] = {{U'a', 1}, {0xE8, 2}, {0x20AC, 3}, {0x1F3B5, 4}, {0xFFFD, 1}};
    std::size_t at = 0;
    for (const Utf8Character& e : expected) {
        const Utf8Character c = DecodeUtf8(utf8, at);
        EXPECT_EQ(c.code, e.code) << at;
        EXPECT_EQ(c.length, e.length) << at;
        at += c.length;
    }
    EXPECT_EQ(at, utf8.size());
}

}  // namespace
