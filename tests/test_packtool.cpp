// Packs made by our writer (packtool's) read back by the game's reader, and the packtool program on the command
// line.
#include "runtime/pack.h"
#include "support/pack_fixture.h"

// The writer and compressor belong to packtool; linked in here so round trips need no external program.
#include "packtool/brieflz_encoder.h"
#include "packtool/pack_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace packtest {

// ---- Round trips through our writer ----

struct RoundTripData {
    // Used both as the entry's name inside the pack and as the trace label; the names here all
    // differ, which the lookups by name below rely on.
    const char *name;
    std::string bytes;
};

// Seven inputs chosen for how they compress: nothing, a single byte, incompressible noise, long
// runs of zeros, a repeated phrase, 300000 bytes of text spanning several 65536-byte blocks, and
// PCM-like data. The phrase is 15 bytes long, so the loop stops after 10000 copies at exactly
// 150000 bytes.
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

// Every input is written with both format versions and three block sizes, then read back through
// the game's reader. The listing must keep the input order and report each unpacked size, every
// non-empty entry must show as compressed, and each load must return the exact bytes. Block size 1
// makes every byte its own block, and 7 leaves a short last block for most of the sizes.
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
            // The same file is rewritten in each of the six rounds; the pack is closed at the end
            // of a round before the next write replaces it.
            const std::string path = dir + "/rt.dat";
            std::string error;
            ASSERT_TRUE(pack_write_file(path, inputs, options, &error)) << error;

            // Slot 0 is reused in every round, and a return of 1 is taken as an open pack.
            ASSERT_EQ(pack_open(0, path), 1);
            const std::vector<Listed> listed = listing(0);
            ASSERT_EQ(listed.size(), data.size());
            // Indexes line up only because the listing is expected in the order the inputs were
            // given.
            for (size_t i = 0; i < data.size(); ++i) {
                SCOPED_TRACE(data[i].name);
                EXPECT_EQ(listed[i].name, data[i].name);
                EXPECT_EQ(listed[i].unpacked, int64_t(data[i].bytes.size()));
                // An empty entry has stored and unpacked sizes both 0, so the compressed check
                // cannot apply to it.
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

// With default options the writer must produce version 2 (magic 2zlp). The noise and the single
// byte must stay raw, while the zeros, the repeated phrase and the text must shrink past the
// thresholds below.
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
    // Looks an entry up by name. An absent name yields sizes of -1, so the checks fail instead of
    // reading past the listing.
    const auto find = [&](const std::string &name) {
        for (const Listed &l : listed)
            if (l.name == name)
                return l;
        return Listed{"", -1, -1};
    };
    EXPECT_EQ(find("empty").stored, 0);
    EXPECT_EQ(find("one byte").stored, 1);
    EXPECT_EQ(find("random").stored, find("random").unpacked);
    // 100000 zeros must fit in under 200 bytes, and the 150000-byte phrase in under 3000 bytes
    // (one fiftieth).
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
    // Puts 0 to 1999 zero bytes in front of the same 2000 bytes of noise and keeps the first mix
    // whose compressed length equals its own length; the loop ends as soon as one is found.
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
    // Stored equal to unpacked shows the raw form was kept, even though alwaysCompress was set.
    EXPECT_EQ(listing(0), (std::vector<Listed>{{"hit.ogg", int64_t(hit.size()), int64_t(hit.size())}}));
    EXPECT_TRUE(load(0, "hit.ogg").bytes == hit);
}

// A name of 32768 characters, an empty name and a block size of 0 are all refused, and none of
// them may leave the pack or its .part file on disk. 32767 characters is still accepted, which
// puts the limit exactly between the two.
TEST_F(PackTest, TheWriterRefusesWhatThePackCannotHold)
{
    std::string error;
    const std::vector<uint8_t> some{1, 2, 3};
    EXPECT_FALSE(pack_write_file(dir + "/a.dat", {{std::string(32768, 'n'), some}}, PackWriteOptions{}, &error));
    EXPECT_FALSE(pack_write_file(dir + "/b.dat", {{"", some}}, PackWriteOptions{}, &error));
    PackWriteOptions zeroBlocks;
    zeroBlocks.blockSize = 0;
    EXPECT_FALSE(pack_write_file(dir + "/c.dat", {{"x", some}}, zeroBlocks, &error));
    // Only checks that some message was set by the time the three refusals are done.
    EXPECT_FALSE(error.empty());
    for (const char *name : {"a.dat", "b.dat", "c.dat", "a.dat.part", "b.dat.part", "c.dat.part"})
        EXPECT_FALSE(fs::exists(dir + "/" + name)) << name << " left behind";

    EXPECT_TRUE(pack_write_file(dir + "/d.dat", {{std::string(32767, 'n'), some}}, PackWriteOptions{}, &error));
    ASSERT_EQ(pack_open(0, dir + "/d.dat"), 1);
    EXPECT_EQ(load(0, std::string(32767, 'n')).bytes, "\x01\x02\x03");
}

// ---- packtool on the command line ----

struct ToolRun {
    // -1 when the program did not end through exit, for example when a signal stopped it.
    int exitCode;
    std::string out, err;
};

class PacktoolTest : public PackTest {
protected:
    void SetUp() override
    {
        PackTest::SetUp();
        // CRV_BINARY_DIR is a string literal that is joined to the tool's name at compile time.
        tool = CRV_BINARY_DIR "/packtool";
        ASSERT_TRUE(fs::exists(tool)) << tool << " is missing: build the packtool target first";
    }

    // Runs packtool through the shell, with args split on blanks as written. Its output and errors
    // go to two files in dir, which each run overwrites, and both are then read back.
    ToolRun run(const std::string &args)
    {
        const std::string out = dir + "/stdout", err = dir + "/stderr";
        const int status = std::system((tool + " " + args + " >" + out + " 2>" + err).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
    }

    std::string tool;
};

// Packs four files with 7000-byte blocks, one of them from a subfolder. It then checks list
// against the reader's own listing and extracts each entry back to x.out. Entries take the base
// name, so sub/wall.ogg becomes wall.ogg; the noise, the empty file and the 4-byte file are stored
// raw.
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
    // A finished create leaves no .part file behind.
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
    // The stored size is taken from the listing itself; only its upper bound is checked on the
    // next line.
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

    // --v1 writes version 1, whose magic is 1zlp. jump.ogg must be the first line, and land.ogg a
    // later line stored raw.
    const ToolRun v1 = run("create --v1 " + dir + "/v1.dat " + dir + "/jump.ogg " + dir + "/land.ogg");
    ASSERT_EQ(v1.exitCode, 0) << v1.err;
    EXPECT_EQ(read(dir + "/v1.dat").substr(0, 4), "1zlp");
    const std::string v1Listed = run("list " + dir + "/v1.dat").out;
    // rfind at position 0 tests for a prefix: the output must begin with this text.
    EXPECT_EQ(v1Listed.rfind("jump.ogg\t200000\t", 0), 0u) << v1Listed;
    EXPECT_NE(v1Listed.find("\nland.ogg\t5000\t5000\n"), std::string::npos) << v1Listed;
}

// Each failure must exit with a code other than 0 and other than 2, the code kept for usage
// errors. It must also print exactly one line to stderr that begins with "packtool: ". A failed
// create leaves neither q.dat nor q.dat.part, and a corrupt entry does not stop a good entry in
// the same pack from extracting.
TEST_F(PacktoolTest, FailuresSayWhyAndExitNonZero)
{
    write("a.ogg", "AAAA");
    ASSERT_EQ(run("create " + dir + "/p.dat " + dir + "/a.ogg").exitCode, 0);
    // A hand-built pack with one raw entry and one compressed entry that the extract below is
    // expected to reject.
    write("bad.dat", magic(2) + rawEntry(2, "good.ogg", "fine") +
                         compressedEntry(2, "bad.ogg", stream(6, 6, std::string("A\x00\xC0\x01", 4)), 6));

    // Covers a missing entry, a name that matches only when case is ignored, a corrupt entry, a
    // file that is not a pack, a missing input, and two inputs with one entry name (a.ogg and
    // ./a.ogg).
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

// Each of these is a usage error: no command or an unknown one, too few or too many arguments, a
// block size that is 0, not a number or missing, and an unknown option. Every one must exit with 2
// and print usage: to stderr.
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
