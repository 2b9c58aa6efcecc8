// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 to Latin-1 for text the framework shows.
#include "framework/latin1.h"

std::string Latin1FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell the sequence's length; 0 marks a byte that cannot begin
        // one, such as a stray continuation byte.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        // The length is checked first, so the loop below never reads past the end of the text.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // Only this one byte is copied when the sequence is broken; decoding resumes at the very
        // next byte.
        if (!valid || length == 1) {
            out.push_back(text[i]);
            continue;
        }
        // C3 A9 gives (3 << 6) | 0x29 = 0xE9. Longer sequences get 0x100, just outside Latin-1,
        // and so end as '?'.
        const unsigned code =
            length == 2 ? ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)
                        : 0x100u;
        // The typographic apostrophe reads as the plain one.
        const bool apostrophe = length == 3 && text.substr(i, 3) == "\xE2\x80\x99";
        out.push_back(apostrophe ? '\'' : code < 0x100 ? static_cast<char>(code) : '?');
        i += length - 1;
    }
    return out;
}
