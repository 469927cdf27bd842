// The pack reader and its BriefLZ decoder, on hand-made pack files, on packs from our writer, and through the
// packtool command line.
#include "runtime/internal/brieflz.h"
#include "runtime/pack.h"

// The writer and compressor belong to packtool; compiled in here so round trips need no external program.
#include "packtool/brieflz_encoder.h"
#include "packtool/pack_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace packtest {

std::string le(uint64_t v, int bytes)
{
    std::string s;
    for (int k = 0; k < bytes; ++k)
        s.push_back(char(uint8_t(v >> (8 * k))));
    return s;
}

// One entry exactly as stored: header (6 reserved bytes in version 1), name, data.
std::string entry(int version, uint64_t unpacked, uint64_t stored, const std::string &name, const std::string &data)
{
    std::string reserved = version == 1 ? std::string("\x01\x02\x03\x04\x05\x06", 6) : std::string();
    return le(unpacked, 8) + le(stored, 8) + le(name.size(), 2) + reserved + name + data;
}

std::string rawEntry(int version, const std::string &name, const std::string &data)
{
    return entry(version, data.size(), data.size(), name, data);
}

std::string stream(uint64_t total, uint64_t blockSize, const std::string &blocks)
{
    return std::string("1zlb") + "\xAA\xBB\xCC\xDD" + le(total, 8) + le(blockSize, 8) + blocks;
}

// A block of six 'A's: a literal, then a match of offset 1 and length 5. Tag 0xC000 holds the bits 1 (match),
// 1 0 (length gamma 3), 0 0 (offset gamma 2); then the offset's low byte 0.
const std::string sixAs("A\x00\xC0\x00", 4);

std::string compressedEntry(int version, const std::string &name, const std::string &streamBytes, uint64_t unpacked)
{
    return entry(version, unpacked, streamBytes.size(), name, streamBytes);
}

std::string magic(int version)
{
    return version == 1 ? "1zlp" : "2zlp";
}

std::string randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = char(rng() & 0xFF);
    return s;
}

std::string textLike(size_t n, uint32_t seed)
{
    static const char *words[] = {"the", "enemy", "copter", "jumps", "over", "square", "forty", "weapon", "knife",
                                  "taser", "money", "store", "level", "hits", "player", "item", "sound"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += rng() % 9 == 0 ? ".\n" : " ";
    }
    s.resize(n);
    return s;
}

std::string pcmLike(size_t samples, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 40.0);
    std::string s;
    for (size_t i = 0; i < samples; ++i) {
        const double t = double(i) / 22050.0;
        const double v = 9000 * std::sin(2 * std::numbers::pi * 220 * t) + 3000 * std::sin(2 * std::numbers::pi * 331 * t) + noise(rng);
        s += le(uint16_t(int16_t(std::lround(v))), 2);
    }
    return s;
}

struct Unpacked {
    int64_t result = 0;
    std::string bytes;
    bool guardIntact = true;
};

// Unpacks by name into a buffer of exactly `bufferSize` bytes followed by guard bytes that must stay untouched.
Unpacked unpackNamed(int64_t pack, const std::string &name, int64_t bufferSize)
{
    std::vector<uint8_t> buffer(size_t(bufferSize) + 32, 0x5A);
    Unpacked u;
    u.result = pack_unpack_to_memory(pack, buffer.data(), bufferSize, name);
    for (size_t i = size_t(bufferSize); i < buffer.size(); ++i)
        u.guardIntact = u.guardIntact && buffer[i] == 0x5A;
    if (u.result >= 0)
        u.bytes.assign(reinterpret_cast<const char *>(buffer.data()), size_t(u.result));
    return u;
}

struct Listed {
    std::string name;
    int64_t unpacked, stored;
    bool operator==(const Listed &o) const
    {
        return name == o.name && unpacked == o.unpacked && stored == o.stored;
    }
};

std::ostream &operator<<(std::ostream &os, const Listed &l)
{
    return os << "{" << l.name << ", " << l.unpacked << ", " << l.stored << "}";
}

std::vector<Listed> listing(int64_t pack)
{
    std::vector<Listed> out;
    if (!pack_examine(pack))
        return out;
    while (pack_next_entry(pack))
        out.push_back({pack_entry_name(pack), pack_entry_size(pack, 0), pack_entry_size(pack, 1)});
    return out;
}

// The unpacked size of the first entry with that name, as a caller would find it by walking the directory.
int64_t sizeOf(int64_t pack, const std::string &name)
{
    for (const Listed &l : listing(pack))
        if (l.name == name)
            return l.unpacked;
    return -1;
}

// Unpacks by name into a buffer of the size the directory gives.
Unpacked load(int64_t pack, const std::string &name)
{
    const int64_t size = sizeOf(pack, name);
    if (size < 0)
        return Unpacked{-1, {}, true};
    return unpackNamed(pack, name, size);
}

class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack_register_codec();
        char tmpl[] = "/tmp/crv-pack-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        pack_close(PACK_ANY);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string write(const std::string &name, const std::string &bytes)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    std::string read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir;
};

// ---- The decoder on its own ----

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

// ---- Hand-made packs ----

TEST_F(PackTest, VersionOneListsAndLoadsTheSameAsVersionTwo)
{
    const std::string jump = randomBytes(300, 1);
    std::string packs[2];
    for (int v : {1, 2}) {
        packs[v - 1] = magic(v) + rawEntry(v, "jump.ogg", jump) +
                       compressedEntry(v, "land.ogg", stream(6, 6, sixAs), 6) + rawEntry(v, "empty.ogg", "");
    }
    ASSERT_EQ(pack_open(1, write("v1.dat", packs[0])), 1);
    ASSERT_EQ(pack_open(2, write("v2.dat", packs[1])), 1);

    const std::vector<Listed> expect = {{"jump.ogg", 300, 300}, {"land.ogg", 6, 28}, {"empty.ogg", 0, 0}};
    EXPECT_EQ(listing(1), expect);
    EXPECT_EQ(listing(2), expect);
    for (int64_t pack : {1, 2}) {
        EXPECT_EQ(load(pack, "jump.ogg").bytes, jump);
        EXPECT_EQ(load(pack, "land.ogg").bytes, "AAAAAA");
        EXPECT_EQ(load(pack, "empty.ogg").result, 0);
    }
}

TEST_F(PackTest, EqualSizesMeanRawEvenWhenTheDataLooksLikeAStream)
{
    const std::string looksCompressed = stream(6, 6, sixAs);
    ASSERT_TRUE(pack_open(0, write("p.dat", magic(2) + rawEntry(2, "x.ogg", looksCompressed))));
    const Unpacked u = load(0, "x.ogg");
    EXPECT_EQ(u.result, int64_t(looksCompressed.size()));
    EXPECT_EQ(u.bytes, looksCompressed);
}

TEST_F(PackTest, OnlyTheMagicMeansNoEntries)
{
    ASSERT_TRUE(pack_open(0, write("p.dat", "2zlp")));
    EXPECT_EQ(pack_examine(0), 1);
    EXPECT_EQ(pack_next_entry(0), 0);
    EXPECT_EQ(pack_entry_name(0), "");
    EXPECT_EQ(pack_entry_size(0, 0), -1);
    EXPECT_EQ(unpackNamed(0, "jump.ogg", 100).result, -1);
}

TEST_F(PackTest, ACutShortLastHeaderEndsTheDirectory)
{
    for (int v : {1, 2}) {
        SCOPED_TRACE(v);
        const std::string next = rawEntry(v, "land.ogg", "LAND");
        for (size_t keep : {size_t(1), size_t(v == 1 ? 23 : 17), size_t(v == 1 ? 24 + 3 : 18 + 3)}) {
            SCOPED_TRACE(keep);   // inside the header, one byte short of it, inside the name
            const std::string bytes = magic(v) + rawEntry(v, "jump.ogg", "JUMP") + next.substr(0, keep);
            ASSERT_TRUE(pack_open(0, write("p.dat", bytes)));
            EXPECT_EQ(listing(0), (std::vector<Listed>{{"jump.ogg", 4, 4}}));
            EXPECT_EQ(load(0, "jump.ogg").bytes, "JUMP");
            EXPECT_EQ(unpackNamed(0, "land.ogg", 4).result, -1);
        }
    }
}

TEST_F(PackTest, ANegativeNameLengthEndsTheDirectory)
{
    const std::string negative = le(4, 8) + le(4, 8) + le(0x8000, 2) + "LAND";
    ASSERT_TRUE(pack_open(0, write("p.dat", magic(2) + rawEntry(2, "jump.ogg", "JUMP") + negative +
                                                 rawEntry(2, "wall.ogg", "WALL"))));
    EXPECT_EQ(listing(0), (std::vector<Listed>{{"jump.ogg", 4, 4}}));
    EXPECT_EQ(load(0, "jump.ogg").bytes, "JUMP");
}

TEST_F(PackTest, NamesAreMatchedExactlyAndTheFirstOneWins)
{
    const std::string bytes = magic(2) + rawEntry(2, "jump.ogg", "first") + rawEntry(2, "Jump.ogg", "CAPITAL") +
                              rawEntry(2, "jump.ogg", "second") + rawEntry(2, "jump.ogg2", "longer") +
                              rawEntry(2, "d\xC3\xA9j\xC3\xA0.ogg", "accents");
    ASSERT_TRUE(pack_open(0, write("p.dat", bytes)));
    pack_examine(0);
    EXPECT_EQ(unpackNamed(0, "jump.ogg", 10).bytes, "first");
    EXPECT_EQ(unpackNamed(0, "Jump.ogg", 10).bytes, "CAPITAL");
    EXPECT_EQ(unpackNamed(0, "JUMP.OGG", 10).result, -1);
    EXPECT_EQ(unpackNamed(0, "jump.og", 10).result, -1);
    EXPECT_EQ(unpackNamed(0, "d\xC3\xA9j\xC3\xA0.ogg", 10).bytes, "accents");
}

TEST_F(PackTest, TheBufferMustBePresentAndLargeEnough)
{
    const std::string bytes = magic(2) + rawEntry(2, "raw.ogg", "0123456789") +
                              compressedEntry(2, "six.ogg", stream(6, 6, sixAs), 6);
    ASSERT_TRUE(pack_open(0, write("p.dat", bytes)));
    pack_examine(0);
    for (const char *name : {"raw.ogg", "six.ogg"}) {
        SCOPED_TRACE(name);
        const int64_t size = sizeOf(0, name);
        const Unpacked tooSmall = unpackNamed(0, name, size - 1);
        EXPECT_EQ(tooSmall.result, -1);
        EXPECT_TRUE(tooSmall.guardIntact);
        EXPECT_EQ(unpackNamed(0, name, size).result, size);
        EXPECT_EQ(unpackNamed(0, name, size + 100).result, size);
        EXPECT_EQ(pack_unpack_to_memory(0, nullptr, 100, name), -1);
        uint8_t some[16];
        EXPECT_EQ(pack_unpack_to_memory(0, some, -1, name), -1);
    }
}

TEST_F(PackTest, TheCursorWalksTheDirectoryAndAnEmptyNameMeansItsEntry)
{
    const std::string bytes = magic(2) + rawEntry(2, "a.ogg", "AAA") + rawEntry(2, "b.ogg", "BBBBB");
    ASSERT_TRUE(pack_open(0, write("p.dat", bytes)));
    uint8_t buf[8] = {};
    EXPECT_EQ(pack_next_entry(0), 0) << "no walk before the first examination";
    EXPECT_EQ(pack_unpack_to_memory(0, buf, 8, ""), -1) << "no entry under the cursor yet";
    EXPECT_EQ(pack_unpack_to_memory(0, buf, 8, "b.ogg"), 5) << "a lookup by name works before examining";

    ASSERT_EQ(pack_examine(0), 1);
    EXPECT_EQ(pack_entry_name(0), "");
    ASSERT_EQ(pack_next_entry(0), 1);
    ASSERT_EQ(pack_next_entry(0), 1);
    EXPECT_EQ(pack_entry_name(0), "b.ogg");
    EXPECT_EQ(pack_unpack_to_memory(0, buf, 8, ""), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 5), "BBBBB");
    EXPECT_EQ(pack_entry_size(0, 2), -1) << "unknown kind";
    EXPECT_EQ(pack_next_entry(0), 0);
    EXPECT_EQ(pack_next_entry(0), 0);
    EXPECT_EQ(pack_entry_name(0), "");
    EXPECT_EQ(pack_entry_size(0, 0), -1);

    ASSERT_EQ(pack_examine(0), 1);   // back before the first entry
    ASSERT_EQ(pack_next_entry(0), 1);
    EXPECT_EQ(pack_entry_name(0), "a.ogg");
}

struct CorruptCase {
    const char *name;
    std::string entryBytes;   // the bad entry, version 2, named "bad.ogg"
    bool last;                // must be the last entry of the file
};

// Every kind of damage costs only the damaged entry: the good ones around it load, and nothing is written past
// the buffer (the guard bytes after it stay as they were).
TEST_F(PackTest, ACorruptEntryFailsAloneAndNeverWritesPastTheBuffer)
{
    const std::string matchBeforeStart("A\x00\xC0\x01", 4);           // offset 2 after one byte
    const std::string twoBlocksAcross = sixAs + std::string("B\x00\xC0\x01", 4);   // 2nd block reaches into 1st
    const CorruptCase cases[] = {
        {"bad stream magic", entry(2, 6, 28, "bad.ogg", "1zlx" + stream(6, 6, sixAs).substr(4)), false},
        {"stream total differs from the unpacked size", compressedEntry(2, "bad.ogg", stream(6, 6, sixAs), 7),
         false},
        {"stream shorter than its header", entry(2, 6, 10, "bad.ogg", stream(6, 6, sixAs).substr(0, 10)), false},
        {"match before the start of the output", compressedEntry(2, "bad.ogg", stream(6, 6, matchBeforeStart), 6),
         false},
        {"match reaching into the previous block", compressedEntry(2, "bad.ogg", stream(12, 6, twoBlocksAcross), 12),
         false},
        {"block cut short", compressedEntry(2, "bad.ogg", stream(6, 6, sixAs.substr(0, 3)), 6), false},
        {"second block missing", compressedEntry(2, "bad.ogg", stream(12, 6, sixAs), 12), false},
        {"block size of zero", compressedEntry(2, "bad.ogg", stream(6, 0, sixAs), 6), false},
        {"match longer than the block", compressedEntry(2, "bad.ogg", stream(6, 4, sixAs + sixAs), 6), false},
        {"huge unpacked size", compressedEntry(2, "bad.ogg", stream(6, 6, sixAs), uint64_t(1) << 62), false},
        {"raw data cut short by the end of the file", entry(2, 100, 100, "bad.ogg", "only a little"), true},
        {"stored size past the end of the file", entry(2, 6, 1000, "bad.ogg", stream(6, 6, sixAs)), true},
        {"enormous stored size", entry(2, 6, ~uint64_t(0) - 5, "bad.ogg", stream(6, 6, sixAs)), true},
    };
    const std::string before = rawEntry(2, "before.ogg", "first good one");
    const std::string after = compressedEntry(2, "after.ogg", stream(6, 6, sixAs), 6);
    for (const CorruptCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = magic(2) + before + c.entryBytes + (c.last ? "" : after);
        ASSERT_TRUE(pack_open(0, write("p.dat", bytes)));
        pack_examine(0);

        const int64_t claimed = std::min<int64_t>(sizeOf(0, "bad.ogg"), 4096);
        const Unpacked bad = unpackNamed(0, "bad.ogg", std::max<int64_t>(claimed, 64));
        EXPECT_EQ(bad.result, -1);
        EXPECT_TRUE(bad.guardIntact);

        EXPECT_EQ(load(0, "before.ogg").bytes, "first good one");
        if (!c.last) {
            EXPECT_EQ(load(0, "after.ogg").bytes, "AAAAAA");
        }
    }
}

TEST_F(PackTest, SizesBeyondTheSignedRangeAreClamped)
{
    ASSERT_TRUE(pack_open(0, write("p.dat", magic(2) + entry(2, ~uint64_t(0), 3, "big.ogg", "abc"))));
    pack_examine(0);
    ASSERT_EQ(pack_next_entry(0), 1);
    EXPECT_EQ(pack_entry_size(0, 0), INT64_MAX);
    EXPECT_EQ(pack_entry_size(0, 1), 3);
    EXPECT_EQ(unpackNamed(0, "big.ogg", 64).result, -1);
}

// ---- The registry of packs ----

TEST_F(PackTest, OpeningFailsForAnythingButAPack)
{
    const std::string good = write("good.dat", magic(2) + rawEntry(2, "a.ogg", "A"));
    const struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"missing file", dir + "/missing.dat"},
        {"empty file", write("empty.dat", "")},
        {"three bytes", write("short.dat", "2zl")},
        {"stream magic", write("stream.dat", "1zlb" + rawEntry(2, "a.ogg", "A"))},
        {"other magic", write("other.dat", "3zlp" + rawEntry(2, "a.ogg", "A"))},
        {"a folder", dir},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(pack_open(5, good), 1);
        EXPECT_EQ(pack_open(5, c.path), 0);
        EXPECT_EQ(pack_examine(5), 0) << "the number must be free again after a failed open";
        EXPECT_EQ(pack_open(PACK_ANY, c.path), 0);
    }
    EXPECT_EQ(pack_open(-2, good), 0);
    EXPECT_EQ(pack_open(PACK_HANDLE_BASE, good), 0);
}

TEST_F(PackTest, PacksAreIndependentAndCloseOneByOneOrAllAtOnce)
{
    const std::string a = write("a.dat", magic(2) + rawEntry(2, "x.ogg", "from a"));
    const std::string b = write("b.dat", magic(1) + rawEntry(1, "x.ogg", "from b, longer"));
    ASSERT_EQ(pack_open(0, a), 1);
    const int64_t h1 = pack_open(PACK_ANY, b);
    const int64_t h2 = pack_open(PACK_ANY, a);
    ASSERT_GE(h1, PACK_HANDLE_BASE);
    ASSERT_GE(h2, PACK_HANDLE_BASE);
    EXPECT_NE(h1, h2);

    EXPECT_EQ(load(0, "x.ogg").bytes, "from a");
    EXPECT_EQ(load(h1, "x.ogg").bytes, "from b, longer");
    EXPECT_EQ(load(h2, "x.ogg").bytes, "from a");

    pack_close(h1);
    EXPECT_EQ(pack_examine(h1), 0);
    EXPECT_EQ(unpackNamed(h1, "x.ogg", 64).result, -1);
    EXPECT_EQ(pack_examine(0), 1);

    ASSERT_EQ(pack_open(0, b), 1);   // reopening a number replaces its pack
    EXPECT_EQ(load(0, "x.ogg").bytes, "from b, longer");

    pack_close(PACK_ANY);
    EXPECT_EQ(pack_examine(0), 0);
    EXPECT_EQ(pack_examine(h2), 0);
    pack_close(0);   // closing what is closed does nothing
    pack_close(12345);
}

TEST_F(PackTest, TheDirectoryIsKeptWhileTheFileChangesUnderneath)
{
    const std::string path = write("p.dat", magic(2) + rawEntry(2, "a.ogg", "AAAA") + rawEntry(2, "b.ogg", "BB"));
    ASSERT_TRUE(pack_open(0, path));
    ASSERT_EQ(listing(0).size(), 2u);

    fs::remove(path);   // others may delete the file meanwhile: the open pack still reads the old one
    write("p.dat", magic(2) + rawEntry(2, "z.ogg", "ZZZZZZZZ"));
    EXPECT_EQ(listing(0), (std::vector<Listed>{{"a.ogg", 4, 4}, {"b.ogg", 2, 2}}));
    EXPECT_EQ(load(0, "b.ogg").bytes, "BB");
    EXPECT_EQ(unpackNamed(0, "z.ogg", 8).result, -1);
}

// ---- Round trips through our writer ----

struct RoundTripData {
    const char *name;
    std::string bytes;
};

std::vector<RoundTripData> roundTripData()
{
    std::string repetitive;
    while (repetitive.size() < 150000)
        repetitive += "step step pain ";
    return {
        {"empty", ""},
        {"one byte", "x"},
        {"random", randomBytes(40000, 7)},
        {"zeros", std::string(100000, '\0')},
        {"repetitive", repetitive},
        {"text over several blocks", textLike(300000, 3)},
        {"pcm-like", pcmLike(60000, 5)},
    };
}

TEST_F(PackTest, WhatTheWriterPacksTheReaderUnpacks)
{
    const std::vector<RoundTripData> data = roundTripData();
    for (int version : {1, 2}) {
        for (uint64_t blockSize : {uint64_t(1), uint64_t(7), uint64_t(65536)}) {
            SCOPED_TRACE("version " + std::to_string(version) + ", block size " + std::to_string(blockSize));
            PackWriteOptions options;
            options.version = version;
            options.blockSize = blockSize;
            options.alwaysCompress = true;   // tiny blocks never pay, but the decoder must still take them
            std::vector<PackInput> inputs;
            for (const RoundTripData &d : data)
                inputs.push_back({d.name, std::vector<uint8_t>(d.bytes.begin(), d.bytes.end())});
            const std::string path = dir + "/rt.dat";
            std::string error;
            ASSERT_TRUE(pack_write_file(path, inputs, options, &error)) << error;

            ASSERT_EQ(pack_open(0, path), 1);
            const std::vector<Listed> listed = listing(0);
            ASSERT_EQ(listed.size(), data.size());
            for (size_t i = 0; i < data.size(); ++i) {
                SCOPED_TRACE(data[i].name);
                EXPECT_EQ(listed[i].name, data[i].name);
                EXPECT_EQ(listed[i].unpacked, int64_t(data[i].bytes.size()));
                if (!data[i].bytes.empty()) {
                    EXPECT_NE(listed[i].stored, listed[i].unpacked) << "should be stored compressed";
                }
                const Unpacked u = load(0, data[i].name);
                EXPECT_EQ(u.result, int64_t(data[i].bytes.size()));
                EXPECT_TRUE(u.bytes == data[i].bytes) << "unpacked bytes differ";
            }
            pack_close(0);
        }
    }
}

TEST_F(PackTest, TheWriterStoresRawWhenCompressingDoesNotPay)
{
    const std::vector<RoundTripData> data = roundTripData();
    std::vector<PackInput> inputs;
    for (const RoundTripData &d : data)
        inputs.push_back({d.name, std::vector<uint8_t>(d.bytes.begin(), d.bytes.end())});
    const std::string path = dir + "/default.dat";
    std::string error;
    ASSERT_TRUE(pack_write_file(path, inputs, PackWriteOptions{}, &error)) << error;
    EXPECT_EQ(read(path).substr(0, 4), "2zlp");

    ASSERT_EQ(pack_open(0, path), 1);
    const std::vector<Listed> listed = listing(0);
    ASSERT_EQ(listed.size(), data.size());
    const auto find = [&](const std::string &name) {
        for (const Listed &l : listed)
            if (l.name == name)
                return l;
        return Listed{"", -1, -1};
    };
    EXPECT_EQ(find("empty").stored, 0);
    EXPECT_EQ(find("one byte").stored, 1);
    EXPECT_EQ(find("random").stored, find("random").unpacked);
    EXPECT_LT(find("zeros").stored, 200);
    EXPECT_LT(find("repetitive").stored, find("repetitive").unpacked / 50);
    EXPECT_LT(find("text over several blocks").stored, find("text over several blocks").unpacked / 2);
    for (const RoundTripData &d : data)
        EXPECT_TRUE(load(0, d.name).bytes == d.bytes) << d.name;
}

// The reader takes equal sizes for raw data, so a compressed form that happens to be exactly as long as the file
// must not be stored: the file would come back as its own compressed bytes.
TEST_F(PackTest, ACompressedFormOfExactlyTheFileSizeIsStoredRaw)
{
    // Zeros compress to almost nothing and random bytes grow by a ninth: some mix of the two lands exactly on
    // the file's own size.
    const std::string noise = randomBytes(2000, 11);
    std::string hit;
    for (size_t zeros = 0; zeros < 2000 && hit.empty(); ++zeros) {
        const std::string candidate = std::string(zeros, '\0') + noise;
        const std::vector<uint8_t> packed = brieflz_compress(
            reinterpret_cast<const uint8_t *>(candidate.data()), candidate.size(), 65536);
        if (packed.size() == candidate.size())
            hit = candidate;
    }
    ASSERT_FALSE(hit.empty()) << "no mix found whose compressed form is exactly its size";

    PackWriteOptions options;
    options.alwaysCompress = true;
    std::string error;
    ASSERT_TRUE(pack_write_file(dir + "/p.dat", {{"hit.ogg", std::vector<uint8_t>(hit.begin(), hit.end())}}, options,
                                &error));
    ASSERT_EQ(pack_open(0, dir + "/p.dat"), 1);
    EXPECT_EQ(listing(0), (std::vector<Listed>{{"hit.ogg", int64_t(hit.size()), int64_t(hit.size())}}));
    EXPECT_TRUE(load(0, "hit.ogg").bytes == hit);
}

TEST_F(PackTest, TheWriterRefusesWhatThePackCannotHold)
{
    std::string error;
    const std::vector<uint8_t> some{1, 2, 3};
    EXPECT_FALSE(pack_write_file(dir + "/a.dat", {{std::string(32768, 'n'), some}}, PackWriteOptions{}, &error));
    EXPECT_FALSE(pack_write_file(dir + "/b.dat", {{"", some}}, PackWriteOptions{}, &error));
    PackWriteOptions zeroBlocks;
    zeroBlocks.blockSize = 0;
    EXPECT_FALSE(pack_write_file(dir + "/c.dat", {{"x", some}}, zeroBlocks, &error));
    EXPECT_FALSE(error.empty());
    for (const char *name : {"a.dat", "b.dat", "c.dat", "a.dat.part", "b.dat.part", "c.dat.part"})
        EXPECT_FALSE(fs::exists(dir + "/" + name)) << name << " left behind";

    EXPECT_TRUE(pack_write_file(dir + "/d.dat", {{std::string(32767, 'n'), some}}, PackWriteOptions{}, &error));
    ASSERT_EQ(pack_open(0, dir + "/d.dat"), 1);
    EXPECT_EQ(load(0, std::string(32767, 'n')).bytes, "\x01\x02\x03");
}

// ---- packtool on the command line ----

struct ToolRun {
    int exitCode;
    std::string out, err;
};

class PacktoolTest : public PackTest {
protected:
    void SetUp() override
    {
        PackTest::SetUp();
        tool = CRV_BINARY_DIR "/packtool";
        ASSERT_TRUE(fs::exists(tool)) << tool << " is missing: build the packtool target first";
    }

    ToolRun run(const std::string &args)
    {
        const std::string out = dir + "/stdout", err = dir + "/stderr";
        const int status = std::system((tool + " " + args + " >" + out + " 2>" + err).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
    }

    std::string tool;
};

TEST_F(PacktoolTest, CreateListAndExtract)
{
    const std::string text = textLike(200000, 9), noise = randomBytes(5000, 4);
    write("jump.ogg", text);
    write("land.ogg", noise);
    write("empty.ogg", "");
    fs::create_directory(dir + "/sub");
    write("sub/wall.ogg", "WALL");

    const ToolRun created = run("create --block-size 7000 " + dir + "/out.dat " + dir + "/jump.ogg " + dir +
                            "/land.ogg " + dir + "/empty.ogg " + dir + "/sub/wall.ogg");
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(read(dir + "/out.dat").substr(0, 4), "2zlp");
    EXPECT_FALSE(fs::exists(dir + "/out.dat.part"));

    const ToolRun listed = run("list " + dir + "/out.dat");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    ASSERT_EQ(pack_open(0, dir + "/out.dat"), 1);
    const std::vector<Listed> entries = listing(0);
    ASSERT_EQ(entries.size(), 4u);
    std::string expect;
    for (const Listed &l : entries)
        expect += l.name + "\t" + std::to_string(l.unpacked) + "\t" + std::to_string(l.stored) + "\n";
    EXPECT_EQ(listed.out, expect);
    EXPECT_EQ(entries[0], (Listed{"jump.ogg", 200000, entries[0].stored}));
    EXPECT_LT(entries[0].stored, 200000 / 2);
    EXPECT_EQ(entries[1], (Listed{"land.ogg", 5000, 5000}));
    EXPECT_EQ(entries[2], (Listed{"empty.ogg", 0, 0}));
    EXPECT_EQ(entries[3], (Listed{"wall.ogg", 4, 4}));

    for (const auto &[name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"jump.ogg", text}, {"land.ogg", noise}, {"empty.ogg", ""}, {"wall.ogg", "WALL"}}) {
        SCOPED_TRACE(name);
        const ToolRun extracted = run("extract " + dir + "/out.dat " + name + " " + dir + "/x.out");
        ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
        EXPECT_TRUE(read(dir + "/x.out") == bytes);
    }

    const ToolRun v1 = run("create --v1 " + dir + "/v1.dat " + dir + "/jump.ogg " + dir + "/land.ogg");
    ASSERT_EQ(v1.exitCode, 0) << v1.err;
    EXPECT_EQ(read(dir + "/v1.dat").substr(0, 4), "1zlp");
    const std::string v1Listed = run("list " + dir + "/v1.dat").out;
    EXPECT_EQ(v1Listed.rfind("jump.ogg\t200000\t", 0), 0u) << v1Listed;
    EXPECT_NE(v1Listed.find("\nland.ogg\t5000\t5000\n"), std::string::npos) << v1Listed;
}

TEST_F(PacktoolTest, FailuresSayWhyAndExitNonZero)
{
    write("a.ogg", "AAAA");
    ASSERT_EQ(run("create " + dir + "/p.dat " + dir + "/a.ogg").exitCode, 0);
    write("bad.dat", magic(2) + rawEntry(2, "good.ogg", "fine") +
                         compressedEntry(2, "bad.ogg", stream(6, 6, std::string("A\x00\xC0\x01", 4)), 6));

    const struct {
        const char *name;
        std::string args;
    } failures[] = {
        {"missing entry", "extract " + dir + "/p.dat nothere.ogg " + dir + "/x"},
        {"entry differing in case", "extract " + dir + "/p.dat A.ogg " + dir + "/x"},
        {"corrupt entry", "extract " + dir + "/bad.dat bad.ogg " + dir + "/x"},
        {"not a pack", "list " + dir + "/a.ogg"},
        {"missing input file", "create " + dir + "/q.dat " + dir + "/none.ogg"},
        {"two files with one name", "create " + dir + "/q.dat " + dir + "/a.ogg " + dir + "/./a.ogg"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        const ToolRun r = run(f.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.exitCode, 2) << "not a usage error";
        EXPECT_EQ(r.err.rfind("packtool: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir + "/q.dat"));
    EXPECT_FALSE(fs::exists(dir + "/q.dat.part"));
    EXPECT_EQ(run("extract " + dir + "/bad.dat good.ogg " + dir + "/x").exitCode, 0);
    EXPECT_EQ(read(dir + "/x"), "fine");
}

TEST_F(PacktoolTest, BadArgumentsShowTheUsage)
{
    const std::vector<std::string> bad = {"", "frob", "create", "create " + dir + "/p.dat", "list", "list a b",
                                          "extract p.dat name", "create --block-size 0 p.dat a",
                                          "create --block-size x p.dat a", "create --block-size",
                                          "create --fast p.dat a"};
    for (const std::string &args : bad) {
        SCOPED_TRACE(args);
        const ToolRun r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

} // namespace packtest
