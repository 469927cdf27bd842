// The BriefLZ decoder on its own: blocks and streams written bit by bit, and damaged ones that must fail without
// writing past the output.
#include "runtime/internal/brieflz.h"
#include "support/pack_fixture.h"

// The compressor's bit writer belongs to packtool; it writes the blocks here.
#include "packtool/brieflz_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace packtest {

TEST(BriefLzBlock, LiteralThenMatchOfOffsetOneRepeatsTheByte)
{
    uint8_t out[6] = {};
    size_t used = 0;
    ASSERT_TRUE(brieflz_decode_block(reinterpret_cast<const uint8_t *>(sixAs.data()), sixAs.size(), out, 6, &used));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 6), "AAAAAA");
    EXPECT_EQ(used, 4u);
}

TEST(BriefLzBlock, TagWordsSitWhereThePreviousOneRanOut)
{
    // Seventeen literals need two tag words: the first before literal 2, the second (all zero bits again) after
    // the sixteenth control bit, between literal bytes 16 and 17.
    std::string in = "a" + std::string("\x00\x00", 2);
    for (char c = 'b'; c <= 'q'; ++c)
        in += c;
    in += std::string("\x00\x00", 2) + "r";
    uint8_t out[18] = {};
    size_t used = 0;
    ASSERT_TRUE(brieflz_decode_block(reinterpret_cast<const uint8_t *>(in.data()), in.size(), out, 18, &used));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 18), "abcdefghijklmnopqr");
    EXPECT_EQ(used, in.size());
}

TEST(BriefLzBlock, LongOffsetsUseTheHighGamma)
{
    // 300 literals, then a match of length 4 from 300 back: offset - 1 = 299 = 1 * 256 + 43, so the offset's
    // gamma is 3 (bits 1 0) and its low byte 43.
    std::vector<uint8_t> expect(304);
    for (size_t i = 0; i < 300; ++i)
        expect[i] = uint8_t(i * 7 + 1);
    for (size_t i = 0; i < 4; ++i)
        expect[300 + i] = expect[i];

    std::vector<uint8_t> blockOut;
    BitWriter bits{blockOut};
    blockOut.push_back(expect[0]);
    for (size_t i = 1; i < 300; ++i) {
        bits.bit(0);
        blockOut.push_back(expect[i]);
    }
    bits.bit(1);
    bits.gamma(2);                  // length 4
    bits.gamma(3);                  // the offset's high byte: 1
    blockOut.push_back(43);
    bits.flush();

    std::vector<uint8_t> out(304);
    size_t used = 0;
    ASSERT_TRUE(brieflz_decode_block(blockOut.data(), blockOut.size(), out.data(), out.size(), &used));
    EXPECT_EQ(out, expect);
    EXPECT_EQ(used, blockOut.size());
}

struct BadBlock {
    const char *name;
    std::string in;
    size_t outSize;
};

TEST(BriefLzBlock, CorruptBlocksFailWithoutWritingPastTheOutput)
{
    const BadBlock cases[] = {
        {"no input at all", "", 4},
        {"tag word cut short", std::string("A\x00", 2), 4},
        {"literal byte missing", std::string("A\x00\x00", 3), 2},
        {"offset byte missing", std::string("A\x00\xC0", 3), 6},
        {"match before the start of the output", std::string("A\x00\xC0\x01", 4), 6},
        {"match longer than the room left", std::string("A\x00\xC0\x00", 4), 5},
        {"match with only three bytes of room", std::string("A\x00\xC0\x00", 4), 4},
        {"match with one byte of room", std::string("A\x00\xC0\x00", 4), 2},
        {"endless gamma", std::string("A") + std::string(64, '\xFF'), 1000},
        {"offset gamma beyond the output", std::string("A\xFF\xDF\xFF\xFF\xFF\xFF", 7), 64},
    };
    for (const BadBlock &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(c.outSize + 16, 0x5A);
        std::vector<uint8_t> in(c.in.begin(), c.in.end());
        size_t used = 99;
        EXPECT_FALSE(brieflz_decode_block(in.data(), in.size(), out.data(), c.outSize, &used));
        for (size_t i = c.outSize; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0x5A) << "byte " << i << " written past the output";
    }
}

TEST(BriefLzStream, BlocksFollowEachOtherWithoutStoredLengths)
{
    // Two blocks of six, the second one five literals: 'B' then four more bytes under one tag word.
    const std::string second = "B" + std::string("\x00\x00", 2) + "CDEF" + "G";
    const std::string s = stream(12, 6, sixAs + second);
    std::vector<uint8_t> in(s.begin(), s.end()), out(12);
    ASSERT_EQ(brieflz_decode_stream(in.data(), in.size(), out.data(), out.size()), 12);
    EXPECT_EQ(std::string(out.begin(), out.end()), "AAAAAABCDEFG");
    EXPECT_EQ(brieflz_decode_stream(in.data(), in.size(), out.data(), 11), -1) << "output smaller than the total";
}

} // namespace packtest
