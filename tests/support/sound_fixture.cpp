/*
 * Builds sound data for tests in memory and on disk. Little-endian writers assemble a mono 16-bit
 * square-wave WAV image. writeRawPack lays named byte blobs one after another behind a "2zlp" tag
 * and writes them to a file, and writeTonePack fills such a pack with one identical tone per name.
 * tempPath gives names inside a single folder made once per process.
 */
#include "support/sound_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

void put16(std::vector<unsigned char> &v, uint32_t x)
{
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}

void put32(std::vector<unsigned char> &v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

void put64(std::vector<unsigned char> &v, uint64_t x)
{
    put32(v, uint32_t(x));
    put32(v, uint32_t(x >> 32));
}

void putText(std::vector<unsigned char> &v, const std::string &s)
{
    v.insert(v.end(), s.begin(), s.end());
}

} // namespace

std::vector<unsigned char> makeWav(int64_t frames, int sampleRate, int amplitude)
{
    std::vector<unsigned char> v;
    uint32_t dataBytes = uint32_t(frames * 2);
    putText(v, "RIFF");
    // 36 counts "WAVE" (4 bytes), the fmt chunk with its header (8 + 16) and the data chunk header
    // (8).
    put32(v, 36 + dataBytes);
    putText(v, "WAVEfmt ");
    put32(v, 16);
    put16(v, 1);   // PCM
    put16(v, 1);   // mono
    put32(v, uint32_t(sampleRate));
    put32(v, uint32_t(sampleRate * 2));
    put16(v, 2);
    put16(v, 16);
    putText(v, "data");
    put32(v, dataBytes);
    // The sign flips every 25 samples, so one period is 50 samples: 441 Hz at the default 22050
    // Hz.
    for (int64_t i = 0; i < frames; ++i)
        put16(v, uint16_t(int16_t((i / 25) % 2 ? amplitude : -amplitude)));
    return v;
}

std::string writeRawPack(const std::string &path,
                         const std::vector<std::pair<std::string, std::vector<unsigned char>>> &entries)
{
    std::vector<unsigned char> v;
    putText(v, "2zlp");
    // Entries follow one another with no count or index. Each is the data length twice in 64 bits,
    // the name length in 16 bits, the name, then the bytes as given.
    for (const auto &[name, data] : entries) {
        put64(v, data.size());
        put64(v, data.size());
        put16(v, uint32_t(name.size()));
        putText(v, name);
        v.insert(v.end(), data.begin(), data.end());
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(v.data()), std::streamsize(v.size()));
    return path;
}

std::string writeTonePack(const std::string &path, const std::vector<std::string> &names, int64_t frames)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> entries;
    for (const std::string &name : names)
        entries.push_back({name, makeWav(frames)});
    return writeRawPack(path, entries);
}

std::string tempPath(const std::string &name)
{
    // The first call makes the folder and later calls reuse it, so every path of one process lands
    // in the same folder.
    static std::string folder;
    if (folder.empty()) {
        char tmpl[] = "/tmp/crv-test.XXXXXX";
        folder = mkdtemp(tmpl);
    }
    return folder + "/" + name;
}
