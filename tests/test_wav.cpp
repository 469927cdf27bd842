// The WAV reader: 8- and 16-bit files as the mixer plays them, and lying files that must be refused without a
// read past the image.
#include "runtime/internal/sound_engine_decode.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "support/loopback_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST_F(LoopbackEngine, WavSoundsOf16And8Bits)
{
    // Each case is created from its image, inspected for the format it declares, played once on
    // channel 0 and rendered, so a format read wrongly shows either in the reported values or in
    // the level and length of the mix.
    const double full = centreLevel();   // half scale, 16-bit mono
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        int channels, bits, rate;
        int64_t frames;
    };
    // The last case holds 2001 bytes of 16-bit mono, which is 1000 whole frames and one odd byte
    // that must be dropped; its samples are 0x4040, 16448, which is just above half scale.
    const Case cases[] = {
        {"16-bit mono", steadyWav(1000), 1, 16, mixRate, 1000},
        {"8-bit mono", wavFile(1, mixRate, 8, {{"data", std::vector<uint8_t>(1000, 192)}}), 1, 8, mixRate, 1000},
        {"8-bit at 22050 Hz", wavFile(1, 22050, 8, {{"data", std::vector<uint8_t>(500, 192)}}), 1, 8, 22050, 500},
        {"a chunk before the data", wavFile(1, mixRate, 16, {{"LIST", std::vector<uint8_t>(10, 1)},
                                                             {"data", pcm16Bytes(std::vector<int16_t>(1000, 16384))}}),
         1, 16, mixRate, 1000},
        {"a stray byte after the last frame", wavFile(1, mixRate, 16, {{"data", std::vector<uint8_t>(2001, 0x40)}}),
         1, 16, mixRate, 1000},
    };
    for (const Case &c : cases) {
        const int64_t sound = createSound(c.image);
        ASSERT_NE(sound, 0) << c.name;
        SndSoundInfo info{};
        ASSERT_TRUE(snd_inspect(sound, info));
        EXPECT_EQ(info.channels, c.channels) << c.name;
        EXPECT_EQ(info.bits, c.bits) << c.name;
        EXPECT_EQ(info.base_frequency, c.rate) << c.name;
        EXPECT_EQ(info.frames, c.frames) << c.name;
        // For the stray-byte case this is 1000 * 1 * 16 / 8 = 2000, so the odd byte is not
        // counted.
        EXPECT_EQ(info.pcm_bytes, c.frames * c.channels * c.bits / 8) << c.name;
        ASSERT_EQ(snd_play(sound, 0), 1);
        // For a case at the mix rate this is 2 * 1 * 1000 + 100 = 2100 frames, so the sound's end
        // and some silence after it are rendered.
        const Mix mix = renderMix(2 * mixRate / c.rate * c.frames + 100);
        // every case holds (close to) half scale: 16384 of 32768, or 192 of unsigned 8-bit
        EXPECT_NEAR(mix.level(0, 100, c.frames * mixRate / c.rate - 100), full, 2e-3) << c.name;
        // The sound must stop within 4 mix frames of its length at the mix rate, which is 1000
        // frames for the cases at the mix rate.
        EXPECT_NEAR(double(mix.lastSounding()), double(c.frames * mixRate / c.rate), 4) << c.name;
        snd_free(sound);
    }
}

// The image is taken by value, so each case patches its own copy and the base image stays intact
// for the other cases.
std::vector<uint8_t> withU32(std::vector<uint8_t> image, size_t offset, uint32_t value)
{
    std::memcpy(image.data() + offset, &value, 4);
    return image;
}

std::vector<uint8_t> withU16(std::vector<uint8_t> image, size_t offset, uint16_t value)
{
    std::memcpy(image.data() + offset, &value, 2);
    return image;
}

TEST(WavReader, RefusesWhatItCannotPlayAndNeverReadsPastTheImage)
{
    // The header offsets used below are 16 for the fmt size, 22 for channels, 24 for the rate, 34
    // for the bits and 40 for the data size.
    const auto good = steadyWav(100);   // fmt at 12, data header at 36, samples from 44
    const auto withList = wavFile(1, mixRate, 16, {{"LIST", std::vector<uint8_t>(6, 0)},
                                                   {"data", std::vector<uint8_t>(20, 0)}});   // LIST at 36
    // These two copies keep every size correct and only rename a tag, so each one is refused for
    // the missing chunk alone.
    std::vector<uint8_t> noFmt = good;
    std::memcpy(noFmt.data() + 12, "JUNK", 4);
    std::vector<uint8_t> noData = good;
    std::memcpy(noData.data() + 36, "dat4", 4);
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        bool readable;
    };
    // 201 is one byte more than the 100 frames of 2 bytes. In withList, offset 40 is the LIST
    // size, so 0xFFFFFFF8 plus the 8-byte chunk header wraps to 0 in 32 bits.
    const Case cases[] = {
        {"a good file", good, true},
        {"a good file with a chunk before the data", withList, true},
        {"only the RIFF tag", {'R', 'I', 'F', 'F'}, false},
        {"cut inside the format", std::vector<uint8_t>(good.begin(), good.begin() + 30), false},
        {"no fmt at offset 12", noFmt, false},
        {"no data chunk", noData, false},
        {"data one byte longer than the image", withU32(good, 40, 201), false},
        {"data size 4 GiB", withU32(good, 40, 0xFFFFFFFF), false},
        {"cut inside the data", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
        {"cut inside the data header", std::vector<uint8_t>(good.begin(), good.begin() + 40), false},
        {"a chunk size that jumps past the end", withU32(withList, 40, 0x7FFFFFFF), false},
        {"a chunk size that would wrap 32 bits", withU32(withList, 40, 0xFFFFFFF8), false},
        {"a format size that jumps past the end", withU32(good, 16, 0xFFFFFFF0), false},
        {"no channels", withU16(good, 22, 0), false},
        {"three channels", withU16(good, 22, 3), false},
        {"rate 0", withU32(good, 24, 0), false},
        {"rate past 31 bits", withU32(good, 24, 0x80000000u), false},
        {"24-bit samples", withU16(good, 34, 24), false},
        {"0-bit samples", withU16(good, 34, 0), false},
    };
    snd_reset_for_tests();
    // snd_create_from_memory below needs an engine, so one is opened on the loopback before the
    // cases and reset again afterwards.
    ASSERT_EQ(snd_init_loopback(mixRate), 1);
    for (const Case &c : cases) {
        // an exact-size copy, so a read past the end is caught by the address sanitizer
        auto exact = std::make_unique<uint8_t[]>(c.image.size());
        std::memcpy(exact.get(), c.image.data(), c.image.size());
        WavImage wav;
        // The parser and the engine's create path are both checked on the same exact copy, so both
        // must give the same answer for each image.
        EXPECT_EQ(snd_parse_wav(exact.get(), c.image.size(), wav), c.readable) << c.name;
        const int64_t sound = snd_create_from_memory(-1, exact.get(), int64_t(c.image.size()), 1);
        EXPECT_EQ(sound != 0, c.readable) << c.name;
        snd_free(sound);
    }
    snd_reset_for_tests();
}

} // namespace
