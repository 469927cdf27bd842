// tests/support/pack_fixture.h — pack files made byte by byte (both versions, raw and compressed entries, BriefLZ
// streams written by hand), data that compresses well or not at all, and a look into an open pack: its listing and
// its entries unpacked into buffers guarded against writes past their end.
#pragma once

#include "runtime/pack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace packtest {

std::string le(uint64_t v, int bytes);   // v as `bytes` little-endian bytes

// One entry exactly as stored: header (6 reserved bytes in version 1), name, data.
std::string entry(int version, uint64_t unpacked, uint64_t stored, const std::string &name, const std::string &data);
std::string rawEntry(int version, const std::string &name, const std::string &data);
// A BriefLZ stream: its header, then the blocks as given.
std::string stream(uint64_t total, uint64_t blockSize, const std::string &blocks);
std::string compressedEntry(int version, const std::string &name, const std::string &streamBytes, uint64_t unpacked);
std::string magic(int version);   // the file's first four bytes

// A block of six 'A's: a literal, then a match of offset 1 and length 5. Tag 0xC000 holds the bits 1 (match),
// 1 0 (length gamma 3), 0 0 (offset gamma 2); then the offset's low byte 0.
extern const std::string sixAs;

std::string randomBytes(size_t n, uint32_t seed);   // does not compress
std::string textLike(size_t n, uint32_t seed);      // words from a small vocabulary
std::string pcmLike(size_t samples, uint32_t seed); // 16-bit samples of two tones and a little noise

struct Unpacked {
    int64_t result = 0;
    std::string bytes;
    bool guardIntact = true;
};

// Unpacks by name into a buffer of exactly `bufferSize` bytes followed by guard bytes that must stay untouched.
Unpacked unpackNamed(int64_t pack, const std::string &name, int64_t bufferSize);

struct Listed {
    std::string name;
    int64_t unpacked, stored;
    bool operator==(const Listed &o) const
    {
        return name == o.name && unpacked == o.unpacked && stored == o.stored;
    }
};
std::ostream &operator<<(std::ostream &os, const Listed &l);

std::vector<Listed> listing(int64_t pack);   // the directory, walked from the first entry
// The unpacked size of the first entry with that name, as a caller would find it by walking the directory.
int64_t sizeOf(int64_t pack, const std::string &name);
// Unpacks by name into a buffer of the size the directory gives.
Unpacked load(int64_t pack, const std::string &name);

// A scratch folder for pack files, and every pack closed afterwards.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string write(const std::string &name, const std::string &bytes);   // a file in the folder; its path
    std::string read(const std::string &path);

    std::string dir;
};

} // namespace packtest
