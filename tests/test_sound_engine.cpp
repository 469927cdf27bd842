// The sound engine: sounds mixed on a loopback device and measured sample by sample, the idle watchdog driven by a
// hand-held clock, the WAV reader fed lying files, Ogg Vorbis made on the spot, and the real (null) device paused
// and resumed.
#include "runtime/sound_engine.h"
#include "runtime/internal/sound_engine_decode.h"
#include "runtime/sound_engine_testing.h"
#include "support/sound_fixture.h"

#include <gtest/gtest.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Without a sound card OpenAL finds no device; its null backend stands in. Set before the first AL call.
const int useNullBackend = setenv("ALSOFT_DRIVERS", "null", 0);

constexpr int mixRate = 44100;
constexpr float silence = 1e-6f;

// ---- sound files made for the tests -----------------------------------------------------------------------------

void putU32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void putU16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putId(std::vector<uint8_t> &out, const char *id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(id[i]));
}

struct WavChunk {
    const char *id;
    std::vector<uint8_t> bytes;
};

// RIFF, "fmt " (16 bytes), then the given chunks in order.
std::vector<uint8_t> wavFile(int channels, int rate, int bits, const std::vector<WavChunk> &chunks)
{
    std::vector<uint8_t> out;
    putId(out, "RIFF");
    putU32(out, 0);
    putId(out, "WAVE");
    putId(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, uint16_t(channels));
    putU32(out, uint32_t(rate));
    putU32(out, uint32_t(rate * channels * bits / 8));
    putU16(out, uint16_t(channels * bits / 8));
    putU16(out, uint16_t(bits));
    for (const WavChunk &chunk : chunks) {
        putId(out, chunk.id);
        putU32(out, uint32_t(chunk.bytes.size()));
        out.insert(out.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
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

std::vector<uint8_t> wav16(const std::vector<int16_t> &samples, int channels = 1, int rate = mixRate)
{
    return wavFile(channels, rate, 16, {{"data", pcm16Bytes(samples)}});
}

// A mono 16-bit WAV holding one level for `frames` frames (16384 is half of full scale).
std::vector<uint8_t> steadyWav(int frames, int16_t level = 16384)
{
    return wav16(std::vector<int16_t>(size_t(frames), level));
}

std::vector<float> sine(int frames, int channels, int rate, double hz, float amplitude)
{
    std::vector<float> out(size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        out[size_t(i * channels)] = amplitude * float(std::sin(2 * M_PI * hz * i / rate));
    return out;   // only the first channel sounds
}

// ---- measuring what the mixer gives -----------------------------------------------------------------------------

struct Mix {
    std::vector<float> samples;   // left, right interleaved
    int64_t frames() const { return int64_t(samples.size() / 2); }
    float left(int64_t frame) const { return samples[size_t(frame * 2)]; }
    float right(int64_t frame) const { return samples[size_t(frame * 2 + 1)]; }
    // mean absolute level of one channel (0 left, 1 right) over [from, to)
    double level(int channel, int64_t from, int64_t to) const
    {
        double sum = 0;
        for (int64_t f = from; f < to; ++f)
            sum += std::fabs(samples[size_t(f * 2 + channel)]);
        return to > from ? sum / double(to - from) : 0;
    }
    // index of the last frame with sound in it, -1 for none
    int64_t lastSounding() const
    {
        for (int64_t f = frames() - 1; f >= 0; --f)
            if (std::fabs(left(f)) > silence || std::fabs(right(f)) > silence)
                return f;
        return -1;
    }
};

Mix render(int64_t frames)
{
    Mix mix;
    mix.samples.assign(size_t(frames * 2), 123.0f);   // anything not written shows up
    snd_render(mix.samples.data(), frames);
    return mix;
}

int64_t create(const std::vector<uint8_t> &image, int64_t handle = -1)
{
    return snd_create_from_memory(handle, image.data(), int64_t(image.size()), 1);
}

class LoopbackEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        snd_reset_for_tests();
        snd_register_ogg_decoder();
        ASSERT_EQ(snd_init_loopback(mixRate), 1);
    }
    void TearDown() override { snd_reset_for_tests(); }

    // the level per channel of a steady half-scale mono sound straight ahead, at full volume
    double centreLevel()
    {
        const int64_t probe = create(steadyWav(2000));
        EXPECT_EQ(snd_play(probe, 0), 1);
        const double level = render(1000).level(0, 100, 1000);
        snd_free(probe);
        return level;
    }
};

// ---- volume, pan and frequency ----------------------------------------------------------------------------------

TEST_F(LoopbackEngine, VolumeIsALinearGain)
{
    const double full = centreLevel();
    ASSERT_GT(full, 0.1);
    const int64_t sound = create(steadyWav(4000));
    for (double volume : {100.0, 50.0, 25.0, 0.0}) {
        snd_set_volume(sound, volume);   // stored before the play, used by it
        ASSERT_EQ(snd_play(sound, 0), 1);
        EXPECT_NEAR(render(1000).level(0, 100, 1000), full * volume / 100, 1e-4) << "volume " << volume;
    }

    // a change reaches the voice that is playing
    snd_set_volume(sound, 100);
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(render(500).level(0, 100, 500), full, 1e-4);
    snd_set_volume(sound, 50);
    render(256);   // the change fades in over one mixing period, against clicks
    EXPECT_NEAR(render(500).level(0, 0, 500), full / 2, 1e-4);
}

TEST_F(LoopbackEngine, PanMovesTheSoundBetweenTheChannels)
{
    const int64_t sound = create(steadyWav(4000));
    struct Side { int pan; double left, right; } measured[5];
    const int pans[] = {-100, -50, 0, 50, 100};
    for (int i = 0; i < 5; ++i) {
        snd_set_pan(sound, pans[i]);
        ASSERT_EQ(snd_play(sound, 0), 1);
        const Mix mix = render(1000);
        measured[i] = {pans[i], mix.level(0, 100, 1000), mix.level(1, 100, 1000)};
    }
    const Side &fullLeft = measured[0], &halfLeft = measured[1], &centre = measured[2], &halfRight = measured[3],
               &fullRight = measured[4];
    // full left and full right: all of the sound (0.5) in one channel, nothing in the other
    EXPECT_NEAR(fullLeft.left, 0.5, 1e-3);
    EXPECT_LT(fullLeft.right, 1e-4);
    EXPECT_NEAR(fullRight.right, 0.5, 1e-3);
    EXPECT_LT(fullRight.left, 1e-4);
    // straight ahead: the same in both, together carrying at least half the power of one side
    EXPECT_NEAR(centre.left, centre.right, 1e-5);
    EXPECT_GT(2 * centre.left * centre.left, 0.5 * 0.25);
    EXPECT_LT(centre.left, 0.5);
    // half way: mostly on its side, mirror images of each other
    EXPECT_GT(halfLeft.left, centre.left);
    EXPECT_LT(halfLeft.right, centre.right);
    EXPECT_GT(halfLeft.right, 1e-3);
    EXPECT_NEAR(halfLeft.left, halfRight.right, 1e-5);
    EXPECT_NEAR(halfLeft.right, halfRight.left, 1e-5);

    // a change reaches the voice that is playing
    snd_set_pan(sound, 0);
    ASSERT_EQ(snd_play(sound, 0), 1);
    render(200);
    snd_set_pan(sound, -100);
    render(256);
    const Mix moved = render(600);
    EXPECT_LT(moved.level(1, 0, 600), 1e-4);
    EXPECT_NEAR(moved.level(0, 0, 600), 0.5, 1e-3);
}

TEST_F(LoopbackEngine, StereoSoundsKeepTheirChannelsAndPanAsAWhole)
{
    std::vector<int16_t> frames;
    for (int i = 0; i < 4000; ++i) {
        frames.push_back(16384);   // left at half scale
        frames.push_back(8192);    // right at a quarter
    }
    const int64_t sound = create(wav16(frames, 2));
    ASSERT_NE(sound, 0);

    ASSERT_EQ(snd_play(sound, 0), 1);
    Mix mix = render(1000);
    EXPECT_NEAR(mix.level(0, 100, 1000), 0.5, 1e-4);
    EXPECT_NEAR(mix.level(1, 100, 1000), 0.25, 1e-4);

    snd_set_pan(sound, 100);
    ASSERT_EQ(snd_play(sound, 0), 1);
    mix = render(1000);
    EXPECT_LT(mix.level(0, 100, 1000), 1e-4);
    EXPECT_NEAR(mix.level(1, 100, 1000), 0.75, 1e-3);

    snd_set_pan(sound, -100);
    ASSERT_EQ(snd_play(sound, 0), 1);
    mix = render(1000);
    EXPECT_NEAR(mix.level(0, 100, 1000), 0.75, 1e-3);
    EXPECT_LT(mix.level(1, 100, 1000), 1e-4);
}

TEST_F(LoopbackEngine, FrequencyIsTheSpeed)
{
    const int64_t sound = create(steadyWav(4410));
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(sound, info));
    ASSERT_EQ(info.base_frequency, mixRate);
    EXPECT_EQ(info.frequency, mixRate);

    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(double(render(8000).lastSounding()), 4409, 4);

    snd_set_frequency(sound, 2 * mixRate);   // twice as fast: over in half the frames
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(double(render(8000).lastSounding()), 2204, 4);

    // changed while it plays: 1000 frames at normal speed, the remaining 3410 at double
    snd_set_frequency(sound, mixRate);
    ASSERT_EQ(snd_play(sound, 0), 1);
    render(1000);
    snd_set_frequency(sound, 2 * mixRate);
    EXPECT_NEAR(double(render(8000).lastSounding()), 1705, 4);

    // 0 leaves the playing voice at its speed; the next play runs at the normal one
    ASSERT_EQ(snd_play(sound, 0), 1);
    snd_set_frequency(sound, -1);
    ASSERT_TRUE(snd_inspect(sound, info));
    EXPECT_EQ(info.frequency, 0);
    EXPECT_NEAR(double(render(8000).lastSounding()), 2204, 4);
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(double(render(8000).lastSounding()), 4409, 4);
}

TEST_F(LoopbackEngine, ValuesAreClampedWhenStored)
{
    const int64_t sound = create(steadyWav(100));
    struct Case {
        const char *name;
        std::function<void()> set;
        std::function<double(const SndSoundInfo &)> read;
        double stored;
    };
    const auto volume = [](const SndSoundInfo &i) { return i.volume; };
    const auto pan = [](const SndSoundInfo &i) { return double(i.pan); };
    const auto frequency = [](const SndSoundInfo &i) { return double(i.frequency); };
    const Case cases[] = {
        {"volume 150", [&] { snd_set_volume(sound, 150); }, volume, 100},
        {"volume -5", [&] { snd_set_volume(sound, -5); }, volume, 0},
        {"volume 37.5", [&] { snd_set_volume(sound, 37.5); }, volume, 37.5},
        {"volume not a number", [&] { snd_set_volume(sound, std::nan("")); }, volume, 0},
        {"pan 250", [&] { snd_set_pan(sound, 250); }, pan, 100},
        {"pan -250", [&] { snd_set_pan(sound, -250); }, pan, -100},
        {"pan -33", [&] { snd_set_pan(sound, -33); }, pan, -33},
        {"frequency -1", [&] { snd_set_frequency(sound, -1); }, frequency, 0},
        {"frequency 22050", [&] { snd_set_frequency(sound, 22050); }, frequency, 22050},
        {"frequency past 32 bits", [&] { snd_set_frequency(sound, int64_t(1) << 40); }, frequency, 2147483647},
    };
    for (const Case &c : cases) {
        c.set();
        SndSoundInfo info{};
        ASSERT_TRUE(snd_inspect(sound, info));
        EXPECT_EQ(c.read(info), c.stored) << c.name;
    }
}

TEST_F(LoopbackEngine, ClampedValuesPlayAsTheirLimits)
{
    const double full = centreLevel();
    const int64_t sound = create(steadyWav(4000));
    snd_set_volume(sound, 150);
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(render(1000).level(0, 100, 1000), full, 1e-4);
    snd_set_volume(sound, -5);
    render(256);
    EXPECT_LT(render(1000).level(0, 0, 1000), 1e-6);
    snd_set_volume(sound, 100);
    snd_set_pan(sound, 250);
    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix right = render(1000);
    EXPECT_NEAR(right.level(1, 100, 1000), 0.5, 1e-3);
    EXPECT_LT(right.level(0, 100, 1000), 1e-4);
}

// ---- voices -----------------------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, StatusFollowsTheSound)
{
    const int64_t sound = create(steadyWav(1000));
    ASSERT_NE(sound, 0);
    EXPECT_TRUE(snd_exists(sound));
    EXPECT_EQ(snd_status(0), 3);
    EXPECT_EQ(snd_status(sound + 1000), 3);
    EXPECT_EQ(snd_status(sound), 0);   // made, never played

    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_EQ(snd_status(sound), 1);
    render(500);
    EXPECT_EQ(snd_status(sound), 1);
    render(600);
    EXPECT_EQ(snd_status(sound), 0);   // over by itself
    EXPECT_EQ(snd_voices_in_use(), 0);

    ASSERT_EQ(snd_play(sound, 0), 1);
    snd_stop(sound);
    EXPECT_EQ(snd_status(sound), 0);
    EXPECT_EQ(render(100).lastSounding(), -1);

    ASSERT_EQ(snd_play(sound, 0), 1);
    snd_free(sound);
    EXPECT_FALSE(snd_exists(sound));
    EXPECT_EQ(snd_status(sound), 3);
    EXPECT_EQ(snd_voices_in_use(), 0);
    EXPECT_EQ(render(100).lastSounding(), -1);
    EXPECT_EQ(snd_play(sound, 0), 0);
}

TEST_F(LoopbackEngine, LoopingVoiceKeepsPlayingUntilStopped)
{
    const int64_t sound = create(steadyWav(1000));
    ASSERT_EQ(snd_play(sound, 1), 1);
    const Mix mix = render(25000);
    EXPECT_EQ(mix.lastSounding(), 24999);
    EXPECT_GT(mix.level(0, 24000, 25000), 0.1);
    EXPECT_EQ(snd_status(sound), 1);
    snd_stop(sound);
    EXPECT_EQ(snd_status(sound), 0);
    EXPECT_EQ(render(1000).lastSounding(), -1);
}

TEST_F(LoopbackEngine, PlayingAgainRestartsFromTheFirstFrame)
{
    // a quiet first half and a loud second half
    std::vector<int16_t> samples(2000, 8192);
    std::fill(samples.begin() + 1000, samples.end(), 24576);
    const int64_t sound = create(wav16(samples));
    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix before = render(1500);
    const double quiet = before.level(0, 10, 990), loud = before.level(0, 1010, 1500);
    EXPECT_NEAR(loud, 3 * quiet, 1e-4);

    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix after = render(3000);
    EXPECT_NEAR(after.level(0, 0, 990), quiet, 1e-4);   // from the start, and only once
    EXPECT_NEAR(after.level(0, 1010, 2000), loud, 1e-4);
    EXPECT_NEAR(double(after.lastSounding()), 1999, 2);
    EXPECT_EQ(snd_voices_in_use(), 0);
}

TEST_F(LoopbackEngine, SixtyFourVoicesAtMost)
{
    std::vector<int64_t> sounds;
    for (int i = 0; i < 65; ++i)
        sounds.push_back(create(steadyWav(500, 100)));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(snd_play(sounds[size_t(i)], 1), 1) << "voice " << i;
    EXPECT_EQ(snd_voices_in_use(), 64);
    EXPECT_EQ(snd_play(sounds[64], 1), 0);
    EXPECT_EQ(snd_status(sounds[64]), 0);
    EXPECT_EQ(snd_play(sounds[10], 1), 1);   // frees its own voice first
    EXPECT_EQ(snd_voices_in_use(), 64);

    snd_stop(sounds[3]);
    EXPECT_EQ(snd_play(sounds[64], 1), 1);
    EXPECT_EQ(snd_status(sounds[3]), 0);
    snd_stop(-1);
    EXPECT_EQ(snd_voices_in_use(), 0);
    for (int64_t sound : sounds)
        EXPECT_EQ(snd_status(sound), 0);
}

TEST_F(LoopbackEngine, VoicesThatEndedAreFreeAgain)
{
    std::vector<int64_t> shortSounds, more;
    for (int i = 0; i < 64; ++i)
        shortSounds.push_back(create(steadyWav(100)));
    for (int64_t sound : shortSounds)
        ASSERT_EQ(snd_play(sound, 0), 1);
    render(200);
    for (int i = 0; i < 64; ++i) {
        more.push_back(create(steadyWav(100)));
        EXPECT_EQ(snd_play(more.back(), 0), 1) << "voice " << i;
    }
}

// ---- handles and lifetimes --------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, HandlesIssuedAndChosen)
{
    const auto image = steadyWav(300);
    const int64_t a = create(image), b = create(image);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);

    // a chosen number is used as given; an issued handle never lands on a live one
    EXPECT_EQ(create(image, b + 1), b + 1);
    const int64_t c = create(image);
    EXPECT_NE(c, 0);
    EXPECT_NE(c, b + 1);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    // 0 names no sound and other negative numbers ask for nothing
    EXPECT_EQ(create(image, 0), 0);
    EXPECT_EQ(create(image, -2), 0);
    EXPECT_EQ(snd_status(0), 3);
}

TEST_F(LoopbackEngine, ChosenNumberReplacesTheSoundUnderIt)
{
    const int64_t number = 77;
    ASSERT_EQ(create(steadyWav(3000), number), number);
    ASSERT_EQ(snd_play(number, 1), 1);
    render(100);

    ASSERT_EQ(create(steadyWav(700), number), number);
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(number, info));
    EXPECT_EQ(info.frames, 700);
    EXPECT_EQ(snd_status(number), 0);   // the old sound's voice stopped with it
    EXPECT_EQ(snd_voices_in_use(), 0);

    // an image that cannot be read leaves the sound under the number as it was
    const std::vector<uint8_t> junk(64, 0x55);
    EXPECT_EQ(create(junk, number), 0);
    ASSERT_TRUE(snd_inspect(number, info));
    EXPECT_EQ(info.frames, 700);
}

TEST_F(LoopbackEngine, TheImageMayBeFreedAtOnce)
{
    const double full = centreLevel();
    auto image = std::make_unique<std::vector<uint8_t>>(steadyWav(2000));
    const int64_t sound = create(*image);
    std::fill(image->begin(), image->end(), 0xAA);
    image.reset();

    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix mix = render(3000);
    EXPECT_NEAR(mix.level(0, 100, 1900), full, 1e-4);
    EXPECT_NEAR(double(mix.lastSounding()), 1999, 2);
}

TEST_F(LoopbackEngine, FreeingEverySound)
{
    std::vector<int64_t> sounds;
    for (int i = 0; i < 5; ++i)
        sounds.push_back(create(steadyWav(3000)));
    ASSERT_EQ(snd_play(sounds[0], 1), 1);
    ASSERT_EQ(snd_play(sounds[4], 0), 1);
    snd_free(-1);
    for (int64_t sound : sounds)
        EXPECT_FALSE(snd_exists(sound));
    EXPECT_EQ(snd_voices_in_use(), 0);
    EXPECT_EQ(render(500).lastSounding(), -1);
    // and the engine goes on
    EXPECT_EQ(snd_play(create(steadyWav(300)), 0), 1);
}

TEST_F(LoopbackEngine, NoSoundIsHarmless)
{
    for (int64_t handle : {int64_t(0), int64_t(-1), int64_t(987654)}) {
        snd_set_volume(handle, 50);
        snd_set_pan(handle, 50);
        snd_set_frequency(handle, 1000);
        snd_stop(handle);
        EXPECT_EQ(snd_play(handle, 0), 0) << handle;
        EXPECT_EQ(snd_status(handle), 3) << handle;
        EXPECT_FALSE(snd_exists(handle)) << handle;
        snd_free(handle);
    }
    EXPECT_EQ(snd_create_from_memory(-1, nullptr, 100, 1), 0);
    const auto image = steadyWav(100);
    EXPECT_EQ(snd_create_from_memory(-1, image.data(), 0, 1), 0);
}

// ---- WAV --------------------------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, WavSoundsOf16And8Bits)
{
    const double full = centreLevel();   // half scale, 16-bit mono
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        int channels, bits, rate;
        int64_t frames;
    };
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
        const int64_t sound = create(c.image);
        ASSERT_NE(sound, 0) << c.name;
        SndSoundInfo info{};
        ASSERT_TRUE(snd_inspect(sound, info));
        EXPECT_EQ(info.channels, c.channels) << c.name;
        EXPECT_EQ(info.bits, c.bits) << c.name;
        EXPECT_EQ(info.base_frequency, c.rate) << c.name;
        EXPECT_EQ(info.frames, c.frames) << c.name;
        EXPECT_EQ(info.pcm_bytes, c.frames * c.channels * c.bits / 8) << c.name;
        ASSERT_EQ(snd_play(sound, 0), 1);
        const Mix mix = render(2 * mixRate / c.rate * c.frames + 100);
        // every case holds (close to) half scale: 16384 of 32768, or 192 of unsigned 8-bit
        EXPECT_NEAR(mix.level(0, 100, c.frames * mixRate / c.rate - 100), full, 2e-3) << c.name;
        EXPECT_NEAR(double(mix.lastSounding()), double(c.frames * mixRate / c.rate), 4) << c.name;
        snd_free(sound);
    }
}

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
    const auto good = steadyWav(100);   // fmt at 12, data header at 36, samples from 44
    const auto withList = wavFile(1, mixRate, 16, {{"LIST", std::vector<uint8_t>(6, 0)},
                                                   {"data", std::vector<uint8_t>(20, 0)}});   // LIST at 36
    std::vector<uint8_t> noFmt = good;
    std::memcpy(noFmt.data() + 12, "JUNK", 4);
    std::vector<uint8_t> noData = good;
    std::memcpy(noData.data() + 36, "dat4", 4);
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        bool readable;
    };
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
    ASSERT_EQ(snd_init_loopback(mixRate), 1);
    for (const Case &c : cases) {
        // an exact-size copy, so a read past the end is caught by the address sanitizer
        auto exact = std::make_unique<uint8_t[]>(c.image.size());
        std::memcpy(exact.get(), c.image.data(), c.image.size());
        WavImage wav;
        EXPECT_EQ(snd_parse_wav(exact.get(), c.image.size(), wav), c.readable) << c.name;
        const int64_t sound = snd_create_from_memory(-1, exact.get(), int64_t(c.image.size()), 1);
        EXPECT_EQ(sound != 0, c.readable) << c.name;
        snd_free(sound);
    }
    snd_reset_for_tests();
}

// ---- Ogg Vorbis -------------------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, OggVorbisSounds)
{
    const int rate = 22050, frames = 5000;
    const std::vector<float> tone = sine(frames, 1, rate, 441, 0.5f);
    const auto ogg = encodeOgg(tone, 1, rate);
    ASSERT_GT(ogg.size(), 100u);
    const int64_t sound = create(ogg);
    ASSERT_NE(sound, 0);
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(sound, info));
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.base_frequency, rate);
    EXPECT_EQ(info.frames, frames);
    EXPECT_EQ(info.pcm_bytes, frames * 2);

    // the decoded samples are the tone (lossy, so close rather than equal)
    DecodedSound decoded;
    ASSERT_TRUE(snd_decode_image(ogg.data(), ogg.size(), {&snd_ogg_decoder()}, decoded));
    ASSERT_EQ(decoded.pcm.size(), size_t(frames) * 2);
    std::vector<int16_t> pcm(decoded.pcm.size() / 2);
    std::memcpy(pcm.data(), decoded.pcm.data(), decoded.pcm.size());
    double signal = 0, noise = 0;
    for (int i = 0; i < frames; ++i) {
        const double want = tone[size_t(i)] * 32767.0;
        signal += want * want;
        noise += (pcm[size_t(i)] - want) * (pcm[size_t(i)] - want);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 20.0);

    // resampled to the device's rate, it lasts as long
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(double(render(3 * frames).lastSounding()), frames * 2.0, 8);

    const auto stereo = encodeOgg(sine(3000, 2, mixRate, 441, 0.5f), 2, mixRate);
    const int64_t stereoSound = create(stereo);
    ASSERT_TRUE(snd_inspect(stereoSound, info));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 3000);
    ASSERT_EQ(snd_play(stereoSound, 0), 1);
    const Mix mix = render(2000);
    EXPECT_GT(mix.level(0, 0, 2000), 0.2);   // the tone is in the left channel only
    EXPECT_LT(mix.level(1, 0, 2000), 0.02);
}

// A surround file is folded into stereo: what sounds on the left of the room comes from the left, the centre
// from both sides alike, the low-frequency channel not at all.
TEST(OggDecoder, SurroundStreamsAreFoldedIntoStereo)
{
    struct Case {
        const char *name;
        int channels;
        int sounding;        // the one channel that holds the tone
        bool left, right;    // where it must be heard
    };
    for (const Case c : {Case{"3: left", 3, 0, true, false}, Case{"3: centre", 3, 1, true, true},
                         Case{"4: rear right", 4, 3, false, true}, Case{"6: centre", 6, 1, true, true},
                         Case{"6: low frequency", 6, 5, false, false}, Case{"8: rear left", 8, 5, true, false},
                         Case{"10: any", 10, 9, true, true}}) {
        SCOPED_TRACE(c.name);
        const int frames = 4000;
        std::vector<float> samples(size_t(frames * c.channels));
        for (int i = 0; i < frames; ++i)
            samples[size_t(i * c.channels + c.sounding)] = 0.9f * float(std::sin(2 * M_PI * 441 * i / mixRate));
        const auto ogg = encodeOgg(samples, c.channels, mixRate);
        DecodedSound decoded;
        ASSERT_TRUE(snd_decode_image(ogg.data(), ogg.size(), {&snd_ogg_decoder()}, decoded));
        EXPECT_EQ(decoded.channels, 2);
        EXPECT_EQ(decoded.frames, frames);
        ASSERT_EQ(decoded.pcm.size(), size_t(frames) * 4);
        std::vector<int16_t> pcm(size_t(frames) * 2);
        std::memcpy(pcm.data(), decoded.pcm.data(), decoded.pcm.size());
        int peak[2] = {0, 0};
        for (size_t i = 0; i < pcm.size(); ++i)
            peak[i % 2] = std::max(peak[i % 2], std::abs(int(pcm[i])));
        EXPECT_EQ(peak[0] > 3000, c.left) << "left peak " << peak[0];
        EXPECT_EQ(peak[1] > 3000, c.right) << "right peak " << peak[1];
        if (c.left && c.right) {
            EXPECT_NEAR(peak[0], peak[1], 300);
        }
    }
}

TEST(OggDecoder, ReadsInPiecesAndLoopsOnRequest)
{
    const int frames = 3000;
    const auto ogg = encodeOgg(sine(frames, 1, mixRate, 300, 0.5f), 1, mixRate);
    const AudioDecoder &decoder = snd_ogg_decoder();
    void *instance = decoder.open(ogg.data(), ogg.size());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(decoder.channels(instance), 1);
    EXPECT_EQ(decoder.sample_rate(instance), mixRate);
    EXPECT_EQ(decoder.frames(instance), frames);

    std::vector<uint8_t> once(size_t(frames) * 2 + 1000, 0xEE);
    EXPECT_EQ(decoder.read(instance, once.data(), 10, false), 10);   // exactly what was asked
    EXPECT_EQ(decoder.read(instance, once.data(), 7, false), 6);     // in whole frames only
    decoder.rewind(instance);
    EXPECT_EQ(decoder.read(instance, once.data(), int64_t(once.size()), false), frames * 2);   // ends at the end
    EXPECT_EQ(once.back(), 0xEE);

    decoder.rewind(instance);
    std::vector<uint8_t> looped(size_t(frames) * 2 * 2 + 100);
    EXPECT_EQ(decoder.read(instance, looped.data(), int64_t(looped.size()), true), int64_t(looped.size()));
    // the second time round starts over
    EXPECT_TRUE(std::equal(looped.begin() + frames * 2, looped.begin() + frames * 2 + 400, once.begin()));
    decoder.close(instance);
}

TEST(OggDecoder, RefusesWhatIsNotOggVorbis)
{
    const auto ogg = encodeOgg(sine(3000, 1, mixRate, 300, 0.5f), 1, mixRate);
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4000);
    for (uint8_t &b : noise)
        b = uint8_t(random());
    std::vector<uint8_t> damaged = ogg;
    for (size_t i = 60; i < damaged.size(); i += 7)
        damaged[i] ^= 0x5A;
    const std::vector<std::vector<uint8_t>> refused = {
        noise, std::vector<uint8_t>(ogg.begin(), ogg.begin() + 40), steadyWav(10)};
    for (const auto &image : refused) {
        void *instance = snd_ogg_decoder().open(image.data(), image.size());
        EXPECT_EQ(instance, nullptr);
        if (instance)
            snd_ogg_decoder().close(instance);
    }
    // a damaged body opens or not, but never reads outside the image or the buffer
    DecodedSound decoded;
    snd_decode_image(damaged.data(), damaged.size(), {&snd_ogg_decoder()}, decoded);
    EXPECT_EQ(decoded.pcm.size(), size_t(decoded.frames * decoded.channels * 2));
}

TEST(OggDecoder, NeedsToBeRegistered)
{
    const auto ogg = encodeOgg(sine(1000, 1, mixRate, 300, 0.5f), 1, mixRate);
    snd_reset_for_tests();
    ASSERT_EQ(snd_init_loopback(mixRate), 1);
    EXPECT_EQ(create(ogg), 0);
    snd_register_ogg_decoder();
    snd_register_ogg_decoder();   // the second does nothing
    EXPECT_NE(create(ogg), 0);
    snd_reset_for_tests();
}

// ---- the idle watchdog ------------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, IdleDevicePausesAfterTenSecondsAndPlayResumesIt)
{
    EXPECT_TRUE(snd_device_paused());   // paused until the first play
    EXPECT_EQ(render(100).lastSounding(), -1);
    const int64_t sound = create(steadyWav(1000));
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_FALSE(snd_device_paused());
    snd_watchdog_step(0);   // still playing
    render(2000);           // and now over

    snd_watchdog_step(1000);    // the first idle reading
    snd_watchdog_step(11000);   // 10000 ms idle: not yet
    EXPECT_FALSE(snd_device_paused());
    snd_watchdog_step(11001);
    EXPECT_TRUE(snd_device_paused());
    snd_watchdog_step(30000);   // a paused device stays paused and nothing changes
    EXPECT_TRUE(snd_device_paused());

    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_FALSE(snd_device_paused());
    EXPECT_GT(render(500).level(0, 0, 500), 0.1);

    // the idle time is counted afresh after a resume
    render(1000);
    snd_watchdog_step(40000);
    snd_watchdog_step(50000);
    EXPECT_FALSE(snd_device_paused());
    snd_watchdog_step(50001);
    EXPECT_TRUE(snd_device_paused());
}

TEST_F(LoopbackEngine, APlayingVoiceKeepsTheDeviceAwake)
{
    const int64_t loop = create(steadyWav(500));
    snd_watchdog_step(0);
    ASSERT_EQ(snd_play(loop, 1), 1);
    for (int64_t now = 2000; now <= 60000; now += 2000) {
        render(200);
        snd_watchdog_step(now);
    }
    EXPECT_FALSE(snd_device_paused());

    // an idle reading, then a voice, then idle again: the count starts at the second idle reading
    snd_stop(loop);
    snd_watchdog_step(62000);
    ASSERT_EQ(snd_play(loop, 1), 1);
    snd_watchdog_step(64000);
    snd_stop(loop);
    snd_watchdog_step(66000);
    snd_watchdog_step(74000);   // 12000 since the first idle reading, 8000 since the second
    EXPECT_FALSE(snd_device_paused());
    snd_watchdog_step(76001);
    EXPECT_TRUE(snd_device_paused());
}

// ---- start-up and the real device -------------------------------------------------------------------------------

TEST(EngineStart, AFailedStartLeavesTheEngineSilentForTheRun)
{
    snd_reset_for_tests();
    snd_register_ogg_decoder();
    EXPECT_EQ(snd_init_loopback(1), 0);   // no device mixes at 1 Hz
    EXPECT_EQ(snd_init(), 0);             // the first result stands
    const auto image = steadyWav(100);
    EXPECT_EQ(create(image), 0);
    EXPECT_EQ(create(image, 5), 0);
    EXPECT_FALSE(snd_exists(5));
    EXPECT_EQ(snd_status(5), 3);
    EXPECT_EQ(snd_play(5, 0), 0);
    snd_set_volume(5, 10);
    snd_stop(-1);
    snd_free(-1);
    snd_shutdown();
    snd_reset_for_tests();
}

class NullDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        snd_reset_for_tests();
        snd_register_ogg_decoder();
        snd_use_manual_watchdog(true);
        ASSERT_EQ(snd_init(), 1) << "OpenAL's null backend (ALSOFT_DRIVERS=null) should always open";
    }
    void TearDown() override { snd_reset_for_tests(); }

    static int64_t deviceClockNs()
    {
        ALCdevice *device = alcGetContextsDevice(alcGetCurrentContext());
        ALCint64SOFT clock = 0;
        alcGetInteger64vSOFT(device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
        return clock;
    }

    // the device mixes on its own thread: wait (up to 5 s) until its clock has moved on
    static bool deviceClockMoves()
    {
        const int64_t start = deviceClockNs();
        for (int i = 0; i < 500; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (deviceClockNs() != start)
                return true;
        }
        return false;
    }
};

TEST_F(NullDevice, StartsOnceAndKeepsTheFirstResult)
{
    EXPECT_EQ(snd_init(), 1);
    EXPECT_EQ(snd_init_loopback(mixRate), 1);   // no second device
    EXPECT_FALSE(snd_watchdog_running());       // as the test asked
    const int64_t sound = create(steadyWav(100));
    EXPECT_NE(sound, 0);
    snd_shutdown();
    EXPECT_FALSE(snd_exists(sound));
    EXPECT_EQ(snd_status(sound), 3);
    EXPECT_EQ(create(steadyWav(100)), 0);
}

// Whether whoever runs the tests brought a configuration of their own (read before the engine adds its own).
const bool configOfOnesOwn = std::getenv("ALSOFT_CONF") != nullptr;

TEST_F(NullDevice, ShortDeviceBuffer)
{
    SndDeviceInfo info{};
    ASSERT_TRUE(snd_device_info(info));
    std::printf("device: %lld Hz, %lld frames per period, latency %.2f ms\n", (long long)info.frequency,
                (long long)info.updateFrames, info.latencyMs);
    if (configOfOnesOwn)
        GTEST_SKIP() << "a configuration of one's own decides the buffering";
    EXPECT_LE(info.updateFrames, 256);
    EXPECT_LE(info.latencyMs, 12.0);
}

TEST_F(NullDevice, WatchdogPausesTheDeviceAndPlayResumesIt)
{
    EXPECT_TRUE(snd_device_paused());
    const int64_t paused = deviceClockNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(deviceClockNs(), paused);   // a paused device mixes nothing

    const int64_t sound = create(steadyWav(200));
    ASSERT_EQ(snd_play(sound, 1), 1);
    EXPECT_FALSE(snd_device_paused());
    EXPECT_TRUE(deviceClockMoves());
    EXPECT_EQ(snd_status(sound), 1);

    snd_stop(sound);
    snd_watchdog_step(100);
    snd_watchdog_step(10101);
    EXPECT_TRUE(snd_device_paused());
    const int64_t stopped = deviceClockNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(deviceClockNs(), stopped);

    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_FALSE(snd_device_paused());
    EXPECT_TRUE(deviceClockMoves());
}

TEST(EngineStartThread, TheWatchdogThreadLivesWithTheEngine)
{
    snd_reset_for_tests();
    ASSERT_EQ(snd_init(), 1);
    EXPECT_TRUE(snd_watchdog_running());
    snd_shutdown();   // wakes the watchdog instead of waiting out its sleep
    EXPECT_FALSE(snd_watchdog_running());
    snd_reset_for_tests();
}

} // namespace
