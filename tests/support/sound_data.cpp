// tests/support/sound_data.cpp — WAV images, tone packs and Ogg Vorbis made for tests and benchmarks.
#include "support/sound_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

namespace {

void put16(std::vector<uint8_t> &v, uint32_t x)
{
    // Values go out low byte first. put32 and put64 build on put16, so put32(0x01020304) appends
    // 04 03 02 01.
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}

void put32(std::vector<uint8_t> &v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

void put64(std::vector<uint8_t> &v, uint64_t x)
{
    put32(v, uint32_t(x));
    put32(v, uint32_t(x >> 32));
}

void putText(std::vector<uint8_t> &v, const std::string &s)
{
    v.insert(v.end(), s.begin(), s.end());
}

} // namespace

std::vector<std::string> allGameSoundNames()
{
    // There are 19 fixed names, then step1 to step5 and pain1 to pain5, then four sounds for each
    // of weapons 0 to 5, 53 names in all.
    std::vector<std::string> names = {"amb.ogg", "menumusic.ogg", "menuenter.ogg", "menuclick.ogg", "death.ogg",
                                      "jump.ogg", "land.ogg", "wall.ogg", "copter.ogg", "coptergun.ogg",
                                      "copteroff.ogg", "copteron.ogg", "copterturn.ogg", "item.ogg", "itemget.ogg",
                                      "enemy.ogg", "enemydeath.ogg", "enemyhit.ogg", "enemypush.ogg"};
    for (int i = 1; i <= 5; ++i) {
        names.push_back("step" + std::to_string(i) + ".ogg");
        names.push_back("pain" + std::to_string(i) + ".ogg");
    }
    for (int w = 0; w <= 5; ++w)
        for (const char *kind : {"fire", "draw", "hit1", "hit2"})
            names.push_back("weapon" + std::to_string(w) + kind + ".ogg");
    return names;
}

std::vector<uint8_t> wavFile(int channels, int rate, int bits, const std::vector<WavChunk> &chunks)
{
    std::vector<uint8_t> out;
    putText(out, "RIFF");
    put32(out, 0);   // the RIFF size, filled in at the end
    putText(out, "WAVEfmt ");
    // The fmt chunk is 16 bytes long with format tag 1. The chunks passed in follow it directly.
    put32(out, 16);
    put16(out, 1);   // PCM
    put16(out, uint32_t(channels));
    put32(out, uint32_t(rate));
    // The byte rate is frames per second times bytes per frame. Mono 16-bit at 22050 Hz gives
    // 44100, with a block align of 2.
    put32(out, uint32_t(rate * channels * bits / 8));
    put16(out, uint32_t(channels * bits / 8));
    put16(out, uint32_t(bits));
    for (const WavChunk &chunk : chunks) {
        // Exactly four characters of the chunk id are copied, then the length of its bytes as a
        // 32-bit size.
        putText(out, std::string(chunk.id, 4));
        put32(out, uint32_t(chunk.bytes.size()));
        out.insert(out.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    // The RIFF size counts everything after the "RIFF" tag and the size field itself, which is why
    // 8 is subtracted.
    const uint32_t riffSize = uint32_t(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t> &samples)
{
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> wav16(const std::vector<int16_t> &samples, int channels, int rate)
{
    return wavFile(channels, rate, 16, {{"data", pcm16Bytes(samples)}});
}

std::vector<uint8_t> steadyWav(int frames, int16_t level, int rate)
{
    // A mono sound in which every frame has the same level.
    return wav16(std::vector<int16_t>(size_t(frames), level), 1, rate);
}

std::vector<uint8_t> makeWav(int64_t frames, int sampleRate, int amplitude)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        samples[size_t(i)] = int16_t((i / 25) % 2 ? amplitude : -amplitude);
    return wav16(samples, 1, sampleRate);
}

std::string writeRawPack(const std::string &path, const std::vector<std::pair<std::string, std::vector<uint8_t>>> &entries)
{
    std::vector<uint8_t> v;
    putText(v, "2zlp");
    for (const auto &[name, data] : entries) {
        // Each entry has the version 2 layout with both sizes equal to the data's length and no
        // reserved bytes, the same bytes packtest::rawEntry(2, ...) would make.
        put64(v, data.size());
        put64(v, data.size());
        put16(v, uint32_t(name.size()));
        putText(v, name);
        v.insert(v.end(), data.begin(), data.end());
    }
    // The temporary stream closes at the end of the statement. The path is returned whether or not
    // the write succeeded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(v.data()), std::streamsize(v.size()));
    return path;
}

std::string writeTonePack(const std::string &path, const std::vector<std::string> &names, int64_t frames)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (const std::string &name : names)
        entries.push_back({name, makeWav(frames)});
    return writeRawPack(path, entries);
}

namespace {

std::string tempFolder;
pid_t tempFolderOwner = 0;

// The folder goes with the test program that made it (every test case is a program of its own under CTest, and
// each made one that stayed). A child forked for a death test ends through exit() too: the folder is its
// parent's, and stays.
void removeTempFolder()
{
    if (getpid() == tempFolderOwner) {
        std::error_code ignored;
        std::filesystem::remove_all(tempFolder, ignored);
    }
}

} // namespace

std::string tempPath(const std::string &name)
{
    // The folder is made on the first call only. Later calls find tempFolder set, so the exit
    // handler is registered once, and only the process that made the folder removes it.
    if (tempFolder.empty()) {
        char tmpl[] = "/tmp/crv-test.XXXXXX";
        tempFolder = mkdtemp(tmpl);
        tempFolderOwner = getpid();
        std::atexit(removeTempFolder);
    }
    // Only a path inside the folder is returned; no file is created.
    return tempFolder + "/" + name;
}

std::vector<uint8_t> encodeOgg(const std::vector<float> &samples, int channels, int rate, float quality)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Channel counts below 1 are refused here, before samples.size() is divided by channels
    // further down. An encoder that rejects the rate or quality also gives an empty result.
    if (channels < 1 || vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::vector<uint8_t> out;
    ogg_page page;
    auto writePage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentPacket, codebook;
    // The three header packets are flushed to pages of their own before any audio, so the audio
    // starts on a fresh page after them.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebook);
    while (ogg_stream_flush(&stream, &page))
        writePage();

    // Frames are whole groups of `channels` samples; a trailing partial frame is dropped.
    const long frames = long(samples.size() / size_t(channels));
    // The loop runs once more when done reaches frames. That last piece is 0 and ends the stream
    // through vorbis_analysis_wrote(0). For example, 2500 frames go in as 1024, 1024 and 452, then
    // 0; empty input goes straight to the 0.
    for (long done = 0; done <= frames;) {
        const long piece = std::min<long>(1024, frames - done);
        if (piece == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float **buffer = vorbis_analysis_buffer(&dsp, int(piece));
            for (long i = 0; i < piece; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[size_t((done + i) * channels + c)];
            vorbis_analysis_wrote(&dsp, int(piece));
        }
        // After each write, every block the encoder has ready is analysed and its packets paged
        // out. Otherwise the encoder would hold them until the end.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    writePage();
            }
        }
        if (piece == 0)
            break;
        done += piece;
    }
    // The final flush writes out the last, partly filled page.
    while (ogg_stream_flush(&stream, &page))
        writePage();
    // The libvorbis and libogg state is cleared in the reverse order of its setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
