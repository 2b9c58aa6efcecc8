// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip reader of the embedded resources: every resource the build stored compressed
// inflates to its file under resources/, byte for byte; small hand-made files cover a stored
// block and a fixed-code block, each kind of damage is refused, and so is a back reference
// farther than the output.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/inflate.h"
#include "resources/resource_script.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

Bytes Text(std::string_view text) {
    return {text.begin(), text.end()};
}

// "abc" in one stored block, and "abcabc..." (18 bytes) as gzip -9n writes it: fixed codes
// with a back reference.
const Bytes STORED = FromHex(
    "1f8b0800000000000003"
    "010300fcff616263"
    "c2412435"
    "03000000");
const Bytes FIXED = FromHex("1f8b08000000000002034b4c4a4e44450004c026dc12000000");

TEST(InflateTest, StoredAndFixedBlocks) {
    EXPECT_EQ(Gunzip(STORED, 1024), Text("abc"));
    EXPECT_EQ(Gunzip(FIXED, 1024), Text("abcabcabcabcabcabc"));
}

TEST(InflateTest, DamageIsRefused) {
    struct Case {
        const char* what;
        Bytes file;
        std::size_t limit;
    };
    Bytes badCrc = STORED;
    badCrc[badCrc.size() - 8] ^= 1;
    Bytes badSize = FIXED;
    badSize[badSize.size() - 4] = 17;
    Bytes badLength = STORED;
    badLength[13] = 0;  // LEN no longer the complement of NLEN
    Bytes reservedType = STORED;
    reservedType[10] = 0x07;  // block type 3
    Bytes foreignMethod = STORED;
    foreignMethod[2] = 7;
    Bytes farBack = FIXED;
    farBack[12] ^= 0x40;
    const Case cases[] = {
        {"a CRC that does not match", badCrc, 1024},
        {"a size that does not match", badSize, 1024},
        {"a stored block's length", badLength, 1024},
        {"the reserved block type", reservedType, 1024},
        {"a method other than deflate", foreignMethod, 1024},
        {"changed code bits", farBack, 1024},
        {"truncated", Bytes(FIXED.begin(), FIXED.end() - 12), 1024},
        {"more than the limit", FIXED, 17},
        {"no file at all", {}, 1024},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Gunzip(c.file, c.limit)) << c.what;
    EXPECT_TRUE(Gunzip(FIXED, 18)) << "exactly the limit";
}

// A back reference may reach the first byte written, and no further: the two references too far
// back would read before the output (the first one, with nothing written and nothing reserved
// since the trailer says 0 bytes, before any buffer at all). Each file's trailer is right for
// what it says, so only the distance refuses it. Made with a bit writer; zlib calls both of
// them "invalid distance too far back".
TEST(InflateTest, BackReferencesReachNoFurtherThanTheFirstByte) {
    // "ab", then 3 bytes from 2 back: "ababa".
    EXPECT_EQ(Gunzip(FromHex("1f8b08000000000000034b4c024200946f34d705000000"), 1024),
              Text("ababa"));
    // "ab", then 3 bytes from 3 back.
    EXPECT_FALSE(Gunzip(FromHex("1f8b08000000000000034b4c022200946f34d705000000"), 1024));
    // 3 bytes from 1 back before anything.
    EXPECT_FALSE(Gunzip(FromHex("1f8b08000000000000030302000000000000000000"), 1024));
}

TEST(InflateTest, EveryEmbeddedResourceInflatesToItsFile) {
    const char* const paths[] = {"icon.bmp",
                                 "bitmaps/banner.bmp",
                                 "bitmaps/palette.bmp",
                                 "bitmaps/picture_sea.bmp",
                                 "bitmaps/picture_market.bmp",
                                 "bitmaps/label_city.bmp",
                                 "cursors/hand_point.cursor"};
    int compressed = 0;
    for (const char* path : paths) {
        std::ifstream in(std::string(QUORVEL_RESOURCES_DIR) + "/" + path, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(file.empty()) << path;
        const std::span<const std::uint8_t> stored = EmbeddedFile(path);
        if (!IsGzip(stored)) {
            EXPECT_TRUE(std::equal(stored.begin(), stored.end(), file.begin(), file.end())) << path;
            continue;
        }
        ++compressed;
        EXPECT_LT(stored.size(), file.size()) << path;
        EXPECT_EQ(Gunzip(stored, file.size()), file) << path;
    }
    EXPECT_GE(compressed, 5) << "the pictures are stored compressed";
}

}  // namespace
