// SPDX-License-Identifier: GPL-3.0-or-later
// A small deflate decoder (RFC 1951) inside a gzip reader (RFC 1952): stored, fixed and
// dynamic Huffman blocks. The program inflates its pictures at every start, so codes of up to
// nine bits (nearly all of them) are looked up in one step and only longer ones are decoded a
// bit at a time. Every read is checked against the input's end.
#include "framework/inflate.h"

#include <algorithm>
#include <array>

namespace {

class CBitReader {
public:
    explicit CBitReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Whether at least count (up to 25) bits are left, taking in bytes as far as needed.
    bool Fill(int count) {
        while (m_count < count) {
            if (m_at >= m_bytes.size())
                return false;
            m_buffer |= static_cast<std::uint32_t>(m_bytes[m_at++]) << m_count;
            m_count += 8;
        }
        return true;
    }
    // The next count bits without taking them; Fill(count) must have held.
    std::uint32_t Peek(int count) const { return m_buffer & ((1u << count) - 1u); }
    void Drop(int count) {
        m_buffer >>= count;
        m_count -= count;
    }
    // The next count bits (up to 16), least significant first; -1 past the end.
    std::int32_t Bits(int count) {
        if (!Fill(count))
            return -1;
        const auto value = static_cast<std::int32_t>(Peek(count));
        Drop(count);
        return value;
    }
    void ToByte() { Drop(m_count % 8); }
    // The byte the reader has come to, after ToByte.
    std::size_t Offset() const { return m_at - static_cast<std::size_t>(m_count / 8); }
    void Skip(std::size_t n) {
        m_at = Offset() + n;
        m_buffer = 0;
        m_count = 0;
    }
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;        // the next byte to take into the buffer
    std::uint32_t m_buffer = 0;  // bits taken and not yet read, the next one lowest
    int m_count = 0;             // how many
};

constexpr int MAX_BITS = 15;
constexpr int FAST_BITS = 9;

// A canonical Huffman code: how many codes each length has, and the symbols in code order.
struct CHuffman {
    std::array<std::uint16_t, MAX_BITS + 1> counts{};
    std::vector<std::uint16_t> symbols;
    // For each value of the next FAST_BITS bits, the symbol of a code that short and its
    // length in the top bits; 0 where the code is longer (or not there).
    std::array<std::uint16_t, 1u << FAST_BITS> fast{};

    // False when the lengths describe an over-subscribed code, or one with codes left over
    // (which the deflate encoders never write, as zlib holds too): but for no code at all,
    // or, where single allows it, one code of one bit.
    bool Build(std::span<const std::uint8_t> lengths, bool single) {
        counts.fill(0);
        for (std::uint8_t length : lengths)
            ++counts[length];
        counts[0] = 0;
        int left = 1, codes = 0;
        for (int bits = 1; bits <= MAX_BITS; ++bits) {
            left = left * 2 - counts[bits];
            codes += counts[bits];
            if (left < 0)
                return false;
        }
        if (left > 0 && codes > 0 && !(single && codes == 1 && counts[1] == 1))
            return false;
        std::array<std::uint16_t, MAX_BITS + 2> offsets{};
        for (int bits = 1; bits <= MAX_BITS; ++bits)
            offsets[bits + 1] = offsets[bits] + counts[bits];
        symbols.assign(lengths.size(), 0);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol])
                symbols[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
        // The short codes in order, each first code of a length one more than the last
        // code of the length before, doubled; the stream holds them first bit lowest.
        fast.fill(0);
        std::uint32_t code = 0;
        std::size_t index = 0;
        for (int bits = 1; bits <= FAST_BITS; ++bits) {
            for (int n = 0; n < counts[bits]; ++n, ++code, ++index) {
                std::uint32_t reversed = 0;
                for (int b = 0; b < bits; ++b)
                    reversed |= ((code >> b) & 1u) << (bits - 1 - b);
                const auto entry = static_cast<std::uint16_t>(bits << 12 | symbols[index]);
                for (std::uint32_t at = reversed; at < fast.size(); at += 1u << bits)
                    fast[at] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol; -1 for a code that is not there or past the end.
    std::int32_t Decode(CBitReader& in) const {
        if (in.Fill(FAST_BITS)) {
            const std::uint16_t entry = fast[in.Peek(FAST_BITS)];
            if (entry) {
                in.Drop(entry >> 12);
                return entry & 0xFFF;
            }
        }
        std::int32_t code = 0, first = 0, index = 0;
        for (int bits = 1; bits <= MAX_BITS; ++bits) {
            const std::int32_t bit = in.Bits(1);
            if (bit < 0)
                return -1;
            code |= bit;
            const std::int32_t count = counts[bits];
            if (code - first < count)
                return symbols[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr std::array<std::uint16_t, 29> LENGTH_BASE = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LENGTH_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> DISTANCE_BASE = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DISTANCE_EXTRA = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class CInflater {
public:
    // The room for the size the file says it has, as far as the limit allows.
    CInflater(std::span<const std::uint8_t> data, std::size_t limit, std::size_t size)
        : m_in(data), m_limit(limit) {
        m_out.reserve(std::min(size, limit));
    }

    bool Run() {
        for (;;) {
            const std::int32_t last = m_in.Bits(1), type = m_in.Bits(2);
            bool ok = false;
            if (type == 0)
                ok = Stored();
            else if (type == 1)
                ok = Fixed();
            else if (type == 2)
                ok = Dynamic();
            if (!ok)
                return false;
            if (last == 1)
                return true;
        }
    }
    std::vector<std::uint8_t>& Out() { return m_out; }

private:
    bool Stored() {
        m_in.ToByte();
        const std::int32_t length = m_in.Bits(16), complement = m_in.Bits(16);
        if (length < 0 || complement < 0 || (length ^ 0xFFFF) != complement)
            return false;
        const auto bytes = m_in.Bytes();
        if (m_in.Offset() + static_cast<std::size_t>(length) > bytes.size() ||
            m_out.size() + static_cast<std::size_t>(length) > m_limit)
            return false;
        m_out.insert(m_out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(m_in.Offset()),
                     bytes.begin() + static_cast<std::ptrdiff_t>(m_in.Offset()) + length);
        m_in.Skip(static_cast<std::size_t>(length));
        return true;
    }

    bool Fixed() {
        // The fixed distance code has 32 codes of five bits; the last two stand for nothing.
        std::array<std::uint8_t, 288 + 32> lengths{};
        for (std::size_t i = 0; i < 288; ++i)
            lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        for (std::size_t i = 288; i < lengths.size(); ++i)
            lengths[i] = 5;
        CHuffman literals, distances;
        literals.Build(std::span(lengths).first(288), false);
        distances.Build(std::span(lengths).subspan(288), true);
        return Codes(literals, distances);
    }

    bool Dynamic() {
        const std::int32_t literalCount = m_in.Bits(5) + 257, distanceCount = m_in.Bits(5) + 1,
                           lengthCount = m_in.Bits(4) + 4;
        if (literalCount > 286 || distanceCount > 30 || lengthCount < 4)
            return false;
        constexpr std::array<std::uint8_t, 19> ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::array<std::uint8_t, 19> codeLengths{};
        for (std::int32_t i = 0; i < lengthCount; ++i) {
            const std::int32_t length = m_in.Bits(3);
            if (length < 0)
                return false;
            codeLengths[ORDER[i]] = static_cast<std::uint8_t>(length);
        }
        CHuffman lengthCode;
        if (!lengthCode.Build(codeLengths, false))
            return false;
        std::vector<std::uint8_t> lengths;
        const auto total = static_cast<std::size_t>(literalCount + distanceCount);
        while (lengths.size() < total) {
            const std::int32_t symbol = lengthCode.Decode(m_in);
            if (symbol < 0)
                return false;
            if (symbol < 16) {
                lengths.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            // 16 repeats the last length 3 to 6 times, 17 and 18 put 3 to 10 or 11 to 138 zeros.
            if (symbol == 16 && lengths.empty())
                return false;
            const std::uint8_t value = symbol == 16 ? lengths.back() : 0;
            const std::int32_t extra = m_in.Bits(symbol == 16 ? 2 : symbol == 17 ? 3 : 7);
            const std::int32_t repeat = (symbol == 18 ? 11 : 3) + extra;
            if (extra < 0 || lengths.size() + static_cast<std::size_t>(repeat) > total)
                return false;
            lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), value);
        }
        if (lengths[256] == 0)
            return false;  // no end of block
        CHuffman literals, distances;
        const auto all = std::span(lengths);
        if (!literals.Build(all.first(static_cast<std::size_t>(literalCount)), true) ||
            !distances.Build(all.subspan(static_cast<std::size_t>(literalCount)), true))
            return false;
        return Codes(literals, distances);
    }

    bool Codes(const CHuffman& literals, const CHuffman& distances) {
        for (;;) {
            const std::int32_t symbol = literals.Decode(m_in);
            if (symbol < 0)
                return false;
            if (symbol < 256) {
                if (m_out.size() >= m_limit)
                    return false;
                m_out.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            if (symbol == 256)
                return true;
            const auto l = static_cast<std::size_t>(symbol - 257);
            if (l >= LENGTH_BASE.size())
                return false;
            const std::int32_t lengthExtra = m_in.Bits(LENGTH_EXTRA[l]);
            const std::int32_t d = distances.Decode(m_in);
            if (lengthExtra < 0 || d < 0 || static_cast<std::size_t>(d) >= DISTANCE_BASE.size())
                return false;
            const std::int32_t distanceExtra = m_in.Bits(DISTANCE_EXTRA[d]);
            if (distanceExtra < 0)
                return false;
            const std::size_t length = LENGTH_BASE[l] + static_cast<std::size_t>(lengthExtra);
            const std::size_t distance = DISTANCE_BASE[d] + static_cast<std::size_t>(distanceExtra);
            if (distance > m_out.size() || m_out.size() + length > m_limit)
                return false;
            for (std::size_t i = 0; i < length; ++i)
                m_out.push_back(m_out[m_out.size() - distance]);
        }
    }

    CBitReader m_in;
    std::size_t m_limit;
    std::vector<std::uint8_t> m_out;
};

// Each byte's CRC, for a byte at a time.
constexpr std::array<std::uint32_t, 256> CRC_TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
        std::uint32_t crc = n;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        table[n] = crc;
    }
    return table;
}();

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes)
        crc = CRC_TABLE[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Le32(std::span<const std::uint8_t> b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

constexpr std::uint8_t FLAG_TEXT = 1, FLAG_HEADER_CRC = 2, FLAG_EXTRA = 4, FLAG_NAME = 8,
                       FLAG_COMMENT = 16;

}  // namespace

bool IsGzip(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 18 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 8;
}

std::optional<std::vector<std::uint8_t>> Gunzip(std::span<const std::uint8_t> file,
                                                std::size_t limit) {
    if (!IsGzip(file) ||
        (file[3] & ~(FLAG_TEXT | FLAG_HEADER_CRC | FLAG_EXTRA | FLAG_NAME | FLAG_COMMENT)) != 0)
        return std::nullopt;
    const std::uint8_t flags = file[3];
    std::size_t at = 10;
    if (flags & FLAG_EXTRA) {
        if (at + 2 > file.size())
            return std::nullopt;
        at += 2 + (file[at] | static_cast<std::size_t>(file[at + 1]) << 8);
    }
    for (std::uint8_t text : {FLAG_NAME, FLAG_COMMENT}) {
        if (!(flags & text))
            continue;
        while (at < file.size() && file[at] != 0)
            ++at;
        ++at;
    }
    if (flags & FLAG_HEADER_CRC)
        at += 2;
    if (at + 8 > file.size())
        return std::nullopt;
    const auto trailer = file.last(8);
    CInflater inflater(file.subspan(at, file.size() - 8 - at), limit, Le32(trailer.subspan(4)));
    if (!inflater.Run())
        return std::nullopt;
    std::vector<std::uint8_t>& out = inflater.Out();
    if (Crc32(out) != Le32(trailer) ||
        static_cast<std::uint32_t>(out.size()) != Le32(trailer.subspan(4)))
        return std::nullopt;
    return std::move(out);
}
