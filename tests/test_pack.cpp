// The pack reader on hand-made pack files: both versions, raw and compressed entries, damaged directories and
// entries, and the registry of open packs.
#include "runtime/pack.h"
#include "support/pack_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace packtest {

// ---- Hand-made packs ----

TEST_F(PackTest, VersionOneListsAndLoadsTheSameAsVersionTwo)
{
    const std::string jump = randomBytes(300, 1);
    std::string packs[2];
    for (int v : {1, 2}) {
        // Each version gets the same three entries, a raw one of 300 bytes, a compressed stream of
        // six bytes and an empty raw one, so any difference in listing or loading comes from how
        // the version is read.
        packs[v - 1] = magic(v) + rawEntry(v, "jump.ogg", jump) +
                       compressedEntry(v, "land.ogg", stream(6, 6, sixAs), 6) + rawEntry(v, "empty.ogg", "");
    }
    ASSERT_EQ(pack_open(1, write("v1.dat", packs[0])), 1);
    ASSERT_EQ(pack_open(2, write("v2.dat", packs[1])), 1);

    // Each row is a name, then the two sizes that pack_entry_size reports as kinds 0 and 1: the
    // raw entries show equal sizes, while the six-byte compressed entry takes 28 bytes in the
    // file.
    const std::vector<Listed> expect = {{"jump.ogg", 300, 300}, {"land.ogg", 6, 28}, {"empty.ogg", 0, 0}};
    EXPECT_EQ(listing(1), expect);
    EXPECT_EQ(listing(2), expect);
    for (int64_t pack : {1, 2}) {
        EXPECT_EQ(load(pack, "jump.ogg").bytes, jump);
        EXPECT_EQ(load(pack, "land.ogg").bytes, "AAAAAA");
        // An empty entry loads with a result of 0, not -1, so zero bytes is a valid load and not a
        // failure.
        EXPECT_EQ(load(pack, "empty.ogg").result, 0);
    }
}

TEST_F(PackTest, EqualSizesMeanRawEvenWhenTheDataLooksLikeAStream)
{
    // The data is a well-formed compressed stream, but the entry's two sizes are equal, so the
    // reader must hand the bytes back as they are and not decompress them.
    const std::string looksCompressed = stream(6, 6, sixAs);
    ASSERT_TRUE(pack_open(0, write("p.dat", magic(2) + rawEntry(2, "x.ogg", looksCompressed))));
    const Unpacked u = load(0, "x.ogg");
    EXPECT_EQ(u.result, int64_t(looksCompressed.size()));
    EXPECT_EQ(u.bytes, looksCompressed);
}

TEST_F(PackTest, OnlyTheMagicMeansNoEntries)
{
    // The four magic bytes alone make a valid pack: examination succeeds, the walk finds nothing,
    // and both size and name lookups fail.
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
            // The truncated entry is absent and not half-read, so looking it up by name fails even
            // though its name begins in the file.
            EXPECT_EQ(unpackNamed(0, "land.ogg", 4).result, -1);
        }
    }
}

TEST_F(PackTest, ANegativeNameLengthEndsTheDirectory)
{
    // Both sizes are 4 and the two-byte name length 0x8000, which read as a signed 16-bit value is
    // -32768; the directory must stop here, so "wall.ogg" after it is never listed.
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
    // Duplicate names resolve to the first in file order, and matching is exact on bytes: the case
    // and the length of the name must both agree, and a prefix or a longer name does not match.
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
        // A buffer one byte too small fails outright, with the guard bytes after it untouched; for
        // "six.ogg", whose size is 6, that is a buffer of 5.
        const Unpacked tooSmall = unpackNamed(0, name, size - 1);
        EXPECT_EQ(tooSmall.result, -1);
        EXPECT_TRUE(tooSmall.guardIntact);
        EXPECT_EQ(unpackNamed(0, name, size).result, size);
        // A larger buffer is accepted, and the result is still the entry's size and not the
        // buffer's.
        EXPECT_EQ(unpackNamed(0, name, size + 100).result, size);
        // A null buffer or a negative length is refused even when the name exists.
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
    // Until pack_examine is called the cursor points at nothing: walking and unpacking by empty
    // name both fail, though a lookup by name already works.
    EXPECT_EQ(pack_next_entry(0), 0) << "no walk before the first examination";
    EXPECT_EQ(pack_unpack_to_memory(0, buf, 8, ""), -1) << "no entry under the cursor yet";
    EXPECT_EQ(pack_unpack_to_memory(0, buf, 8, "b.ogg"), 5) << "a lookup by name works before examining";

    ASSERT_EQ(pack_examine(0), 1);
    // Right after examination the cursor sits before the first entry, so it has no name until the
    // first pack_next_entry.
    EXPECT_EQ(pack_entry_name(0), "");
    ASSERT_EQ(pack_next_entry(0), 1);
    ASSERT_EQ(pack_next_entry(0), 1);
    EXPECT_EQ(pack_entry_name(0), "b.ogg");
    // An empty name unpacks the entry under the cursor, here the second one, "b.ogg", with 5
    // bytes.
    EXPECT_EQ(pack_unpack_to_memory(0, buf, 8, ""), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 5), "BBBBB");
    EXPECT_EQ(pack_entry_size(0, 2), -1) << "unknown kind";
    // Walking past the last entry keeps failing and leaves no entry under the cursor.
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
    // Entries whose stored data runs to or past the end of the file can have nothing after them,
    // so no good entry follows those.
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
    // One raw good entry before and one compressed good entry after the damaged one show that the
    // directory is still walked correctly past the damage.
    const std::string before = rawEntry(2, "before.ogg", "first good one");
    const std::string after = compressedEntry(2, "after.ogg", stream(6, 6, sixAs), 6);
    for (const CorruptCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = magic(2) + before + c.entryBytes + (c.last ? "" : after);
        ASSERT_TRUE(pack_open(0, write("p.dat", bytes)));
        pack_examine(0);

        // The buffer is the claimed size capped at 4096 and raised to at least 64: the case that
        // claims 2^62 bytes gets 4096, and the one that claims 7 gets 64, so every case has a real
        // buffer with guard bytes after it.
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
    // An unpacked size of all one bits does not fit a signed 64-bit value and is reported as
    // INT64_MAX, while the stored size of 3 is reported as is.
    EXPECT_EQ(pack_entry_size(0, 0), INT64_MAX);
    EXPECT_EQ(pack_entry_size(0, 1), 3);
    // The claimed size cannot be met by a 64-byte buffer, so unpacking is refused.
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
        // A failed open on a number that already holds a pack does not keep the old pack: the
        // number is left empty.
        EXPECT_EQ(pack_open(5, c.path), 0);
        EXPECT_EQ(pack_examine(5), 0) << "the number must be free again after a failed open";
        // An open that picks its own number fails on the same inputs.
        EXPECT_EQ(pack_open(PACK_ANY, c.path), 0);
    }
    EXPECT_EQ(pack_open(-2, good), 0);
    // Explicit numbers must be non-negative and below PACK_HANDLE_BASE, which starts the range
    // given out by PACK_ANY.
    EXPECT_EQ(pack_open(PACK_HANDLE_BASE, good), 0);
}

TEST_F(PackTest, PacksAreIndependentAndCloseOneByOneOrAllAtOnce)
{
    const std::string a = write("a.dat", magic(2) + rawEntry(2, "x.ogg", "from a"));
    const std::string b = write("b.dat", magic(1) + rawEntry(1, "x.ogg", "from b, longer"));
    ASSERT_EQ(pack_open(0, a), 1);
    const int64_t h1 = pack_open(PACK_ANY, b);
    // Opening the same file twice yields two distinct handles, each with its own directory and
    // cursor.
    const int64_t h2 = pack_open(PACK_ANY, a);
    ASSERT_GE(h1, PACK_HANDLE_BASE);
    ASSERT_GE(h2, PACK_HANDLE_BASE);
    EXPECT_NE(h1, h2);

    EXPECT_EQ(load(0, "x.ogg").bytes, "from a");
    EXPECT_EQ(load(h1, "x.ogg").bytes, "from b, longer");
    EXPECT_EQ(load(h2, "x.ogg").bytes, "from a");

    pack_close(h1);
    EXPECT_EQ(pack_examine(h1), 0);
    // Once a handle is closed, its unpack by name fails as well, while the other packs stay open.
    EXPECT_EQ(unpackNamed(h1, "x.ogg", 64).result, -1);
    EXPECT_EQ(pack_examine(0), 1);

    ASSERT_EQ(pack_open(0, b), 1);   // reopening a number replaces its pack
    EXPECT_EQ(load(0, "x.ogg").bytes, "from b, longer");

    // PACK_ANY given to pack_close closes every pack, both the fixed numbers and the handed-out
    // handles.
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
    // The directory read at open is kept: the listing shows the old entries, and the new file's
    // "z.ogg" cannot be found.
    EXPECT_EQ(listing(0), (std::vector<Listed>{{"a.ogg", 4, 4}, {"b.ogg", 2, 2}}));
    EXPECT_EQ(load(0, "b.ogg").bytes, "BB");
    EXPECT_EQ(unpackNamed(0, "z.ogg", 8).result, -1);
}

} // namespace packtest
