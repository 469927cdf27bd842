// tests/support/pack_fixture.cpp — pack files made byte by byte, and looks into open packs (see pack_fixture.h).
#include "support/pack_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

namespace packtest {

std::string le(uint64_t v, int bytes)
{
    std::string s;
    // Byte k holds bits 8k to 8k+7. For example, le(0x0102, 2) gives 02 01, and bits above `bytes`
    // bytes are dropped.
    for (int k = 0; k < bytes; ++k)
        s.push_back(char(uint8_t(v >> (8 * k))));
    return s;
}

std::string entry(int version, uint64_t unpacked, uint64_t stored, const std::string &name, const std::string &data)
{
    std::string reserved = version == 1 ? std::string("\x01\x02\x03\x04\x05\x06", 6) : std::string();
    // The layout is: unpacked size (8 bytes), stored size (8), name length (2), then six reserved
    // bytes only in version 1, then name and data. The two sizes are taken as given, so tests can
    // write entries whose sizes disagree with their data.
    return le(unpacked, 8) + le(stored, 8) + le(name.size(), 2) + reserved + name + data;
}

std::string rawEntry(int version, const std::string &name, const std::string &data)
{
    return entry(version, data.size(), data.size(), name, data);
}

std::string stream(uint64_t total, uint64_t blockSize, const std::string &blocks)
{
    // The layout is: the four-byte magic, four more header bytes, the total size and block size as
    // 8 bytes each, then the blocks exactly as passed.
    return std::string("1zlb") + "\xAA\xBB\xCC\xDD" + le(total, 8) + le(blockSize, 8) + blocks;
}

const std::string sixAs("A\x00\xC0\x00", 4);

std::string compressedEntry(int version, const std::string &name, const std::string &streamBytes, uint64_t unpacked)
{
    // The stored size is the stream's own length; only the unpacked size comes from the caller.
    return entry(version, unpacked, streamBytes.size(), name, streamBytes);
}

std::string magic(int version)
{
    // Any version other than 1 gets the version 2 magic.
    return version == 1 ? "1zlp" : "2zlp";
}

std::string randomBytes(size_t n, uint32_t seed)
{
    // std::mt19937 is fully specified by the standard, so a given seed yields the same bytes on
    // every platform.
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
        // About one word in nine is followed by ".\n" instead of a space. The resize afterwards
        // cuts the last word, so the length is exactly n.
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
        // Samples are taken at 22050 per second. Tones of 220 and 331 Hz, with peaks of 9000 and
        // 3000, plus noise of standard deviation 40, stay well inside the 16-bit range.
        const double t = double(i) / 22050.0;
        const double v = 9000 * std::sin(2 * std::numbers::pi * 220 * t) + 3000 * std::sin(2 * std::numbers::pi * 331 * t) + noise(rng);
        // The cast through int16_t to uint16_t keeps the two's-complement bit pattern, which le
        // then writes low byte first.
        s += le(uint16_t(int16_t(std::lround(v))), 2);
    }
    return s;
}

Unpacked unpackNamed(int64_t pack, const std::string &name, int64_t bufferSize)
{
    // 32 guard bytes of 0x5A follow the bufferSize bytes the pack is told about. Any guard byte
    // changed by the unpack clears guardIntact.
    std::vector<uint8_t> buffer(size_t(bufferSize) + 32, 0x5A);
    Unpacked u;
    u.result = pack_unpack_to_memory(pack, buffer.data(), bufferSize, name);
    for (size_t i = size_t(bufferSize); i < buffer.size(); ++i)
        u.guardIntact = u.guardIntact && buffer[i] == 0x5A;
    // A negative result is a refusal, and bytes stays empty.
    if (u.result >= 0)
        u.bytes.assign(reinterpret_cast<const char *>(buffer.data()), size_t(u.result));
    return u;
}

std::ostream &operator<<(std::ostream &os, const Listed &l)
{
    return os << "{" << l.name << ", " << l.unpacked << ", " << l.stored << "}";
}

std::vector<Listed> listing(int64_t pack)
{
    std::vector<Listed> out;
    // When pack_examine fails, the listing is empty instead of partial.
    if (!pack_examine(pack))
        return out;
    while (pack_next_entry(pack))
        out.push_back({pack_entry_name(pack), pack_entry_size(pack, 0), pack_entry_size(pack, 1)});
    return out;
}

int64_t sizeOf(int64_t pack, const std::string &name)
{
    // Each call walks the whole directory again through listing. The first entry with the name
    // wins over later duplicates.
    for (const Listed &l : listing(pack))
        if (l.name == name)
            return l.unpacked;
    return -1;
}

Unpacked load(int64_t pack, const std::string &name)
{
    const int64_t size = sizeOf(pack, name);
    if (size < 0)
        return Unpacked{-1, {}, true};
    return unpackNamed(pack, name, size);
}

void PackTest::SetUp()
{
    pack_register_codec();
    char tmpl[] = "/tmp/crv-pack-XXXXXX";
    // mkdtemp replaces the XXXXXX in tmpl itself. On failure the ASSERT returns from SetUp and dir
    // stays empty.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
}

void PackTest::TearDown()
{
    pack_close(PACK_ANY);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir, ec);
}

std::string PackTest::write(const std::string &name, const std::string &bytes)
{
    const std::string path = dir + "/" + name;
    // The temporary ofstream closes at the end of the statement, so the file is complete before
    // its path is returned. A failed write is not reported.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

std::string PackTest::read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace packtest
