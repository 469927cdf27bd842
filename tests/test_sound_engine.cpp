// The sound engine: sounds mixed on a loopback device and measured sample by sample, voices and handles, the idle
// watchdog driven by a hand-held clock, and the real (null) device paused and resumed.
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "support/loopback_fixture.h"

#include <gtest/gtest.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- volume, pan and frequency ----------------------------------------------------------------------------------

TEST_F(LoopbackEngine, VolumeIsALinearGain)
{
    const double full = centreLevel();
    ASSERT_GT(full, 0.1);
    const int64_t sound = createSound(steadyWav(4000));
    for (double volume : {100.0, 50.0, 25.0, 0.0}) {
        snd_set_volume(sound, volume);   // stored before the play, used by it
        ASSERT_EQ(snd_play(sound, 0), 1);
        EXPECT_NEAR(renderMix(1000).level(0, 100, 1000), full * volume / 100, 1e-4) << "volume " << volume;
    }

    // a change reaches the voice that is playing
    snd_set_volume(sound, 100);
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(renderMix(500).level(0, 100, 500), full, 1e-4);
    snd_set_volume(sound, 50);
    renderMix(256);   // the change fades in over one mixing period, against clicks
    EXPECT_NEAR(renderMix(500).level(0, 0, 500), full / 2, 1e-4);
}

// The master volume scales every voice at once, on top of each sound's own volume, and stays within 0 to 100.
TEST_F(LoopbackEngine, MasterVolumeScalesEveryVoice)
{
    const double full = centreLevel();
    ASSERT_GT(full, 0.1);
    const int64_t loud = createSound(steadyWav(4000)), soft = createSound(steadyWav(4000));
    snd_set_volume(soft, 50);
    snd_set_pan(soft, 100);   // right only, so each channel measures one voice
    snd_set_pan(loud, -100);
    ASSERT_EQ(snd_play(loud, 1), 1);
    ASSERT_EQ(snd_play(soft, 1), 1);
    const Mix before = renderMix(1000);
    const double left = before.level(0, 100, 1000), right = before.level(1, 100, 1000);
    ASSERT_GT(left, 0.1);
    ASSERT_NEAR(right, left / 2, 1e-3);

    struct Case {
        double set, inForce;
    };
    for (const Case c : {Case{70, 70}, Case{0, 0}, Case{-30, 0}, Case{100, 100}, Case{250, 100}, Case{40, 40}}) {
        snd_set_master_volume(c.set);
        EXPECT_EQ(snd_master_volume(), c.inForce) << "set " << c.set;
        renderMix(256);   // the change fades in over one mixing period
        const Mix mix = renderMix(1000);
        EXPECT_NEAR(mix.level(0, 0, 1000), left * c.inForce / 100, 1e-3) << "set " << c.set;
        EXPECT_NEAR(mix.level(1, 0, 1000), right * c.inForce / 100, 1e-3) << "set " << c.set;
    }

    // a voice started later plays under the master volume too; the sound's own volume is left alone
    snd_stop(-1);
    ASSERT_EQ(snd_play(soft, 0), 1);
    EXPECT_NEAR(renderMix(1000).level(1, 100, 1000), right * 0.4, 1e-3);
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(soft, info));
    EXPECT_EQ(info.volume, 50);
}

// Pausing holds every playing voice where it is; resuming goes on from there. A voice stopped meanwhile stays
// stopped, and one started meanwhile plays.
TEST_F(LoopbackEngine, PauseAllHoldsEveryVoiceAndResumeGoesOnWhereItWas)
{
    const int64_t once = createSound(steadyWav(4000)), loop = createSound(steadyWav(4000)),
                  stopped = createSound(steadyWav(4000)), fresh = createSound(steadyWav(4000));
    snd_set_pan(once, -100);   // left
    snd_set_pan(loop, 100);    // right
    ASSERT_EQ(snd_play(once, 0), 1);
    ASSERT_EQ(snd_play(loop, 1), 1);
    ASSERT_EQ(snd_play(stopped, 0), 1);
    renderMix(1000);
    snd_pause_all();
    for (int64_t handle : {once, loop, stopped})
        EXPECT_EQ(snd_status(handle), 2) << handle;
    const Mix held = renderMix(10000);
    EXPECT_LT(held.level(0, 500, 10000), 1e-4);
    EXPECT_LT(held.level(1, 500, 10000), 1e-4);
    // a sound started during the pause plays (on the left, where the held voice is silent)
    snd_set_pan(fresh, -100);
    ASSERT_EQ(snd_play(fresh, 0), 1);
    EXPECT_EQ(snd_status(fresh), 1);
    const Mix meanwhile = renderMix(2000);
    EXPECT_GT(meanwhile.level(0, 500, 2000), 0.1);
    EXPECT_LT(meanwhile.level(1, 500, 2000), 1e-4);
    snd_stop(fresh);
    snd_stop(stopped);
    snd_pause_all();   // a second pause changes nothing
    snd_resume_all();
    EXPECT_EQ(snd_status(once), 1);
    EXPECT_EQ(snd_status(loop), 1);
    EXPECT_EQ(snd_status(stopped), 0);
    EXPECT_EQ(snd_status(fresh), 0);   // stopped during the pause, not brought back
    const Mix after = renderMix(8000);
    // the rest of the sound played once: about 3000 of its 4000 frames (the pause took a little at its edge)
    EXPECT_NEAR(double(after.lastSounding()), 8000, 1);   // the loop sounds on
    EXPECT_GT(after.level(0, 100, 2500), 0.1);
    EXPECT_LT(after.level(0, 3600, 8000), 1e-4);
    EXPECT_GT(after.level(1, 100, 8000), 0.1);
    snd_resume_all();   // nothing is held any more: the voice that ended stays ended
    EXPECT_EQ(snd_status(once), 0);
}

TEST_F(LoopbackEngine, PanMovesTheSoundBetweenTheChannels)
{
    const int64_t sound = createSound(steadyWav(4000));
    struct Side { int pan; double left, right; } measured[5];
    const int pans[] = {-100, -50, 0, 50, 100};
    for (int i = 0; i < 5; ++i) {
        snd_set_pan(sound, pans[i]);
        ASSERT_EQ(snd_play(sound, 0), 1);
        const Mix mix = renderMix(1000);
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
    renderMix(200);
    snd_set_pan(sound, -100);
    renderMix(256);
    const Mix moved = renderMix(600);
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
    const int64_t sound = createSound(wav16(frames, 2));
    ASSERT_NE(sound, 0);

    ASSERT_EQ(snd_play(sound, 0), 1);
    Mix mix = renderMix(1000);
    EXPECT_NEAR(mix.level(0, 100, 1000), 0.5, 1e-4);
    EXPECT_NEAR(mix.level(1, 100, 1000), 0.25, 1e-4);

    snd_set_pan(sound, 100);
    ASSERT_EQ(snd_play(sound, 0), 1);
    mix = renderMix(1000);
    EXPECT_LT(mix.level(0, 100, 1000), 1e-4);
    EXPECT_NEAR(mix.level(1, 100, 1000), 0.75, 1e-3);

    snd_set_pan(sound, -100);
    ASSERT_EQ(snd_play(sound, 0), 1);
    mix = renderMix(1000);
    EXPECT_NEAR(mix.level(0, 100, 1000), 0.75, 1e-3);
    EXPECT_LT(mix.level(1, 100, 1000), 1e-4);
}

TEST_F(LoopbackEngine, FrequencyIsTheSpeed)
{
    const int64_t sound = createSound(steadyWav(4410));
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(sound, info));
    ASSERT_EQ(info.base_frequency, mixRate);
    EXPECT_EQ(info.frequency, mixRate);

    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(double(renderMix(8000).lastSounding()), 4409, 4);

    snd_set_frequency(sound, 2 * mixRate);   // twice as fast: over in half the frames
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(double(renderMix(8000).lastSounding()), 2204, 4);

    // changed while it plays: 1000 frames at normal speed, the remaining 3410 at double
    snd_set_frequency(sound, mixRate);
    ASSERT_EQ(snd_play(sound, 0), 1);
    renderMix(1000);
    snd_set_frequency(sound, 2 * mixRate);
    EXPECT_NEAR(double(renderMix(8000).lastSounding()), 1705, 4);

    // 0 leaves the playing voice at its speed; the next play runs at the normal one
    ASSERT_EQ(snd_play(sound, 0), 1);
    snd_set_frequency(sound, -1);
    ASSERT_TRUE(snd_inspect(sound, info));
    EXPECT_EQ(info.frequency, 0);
    EXPECT_NEAR(double(renderMix(8000).lastSounding()), 2204, 4);
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(double(renderMix(8000).lastSounding()), 4409, 4);
}

TEST_F(LoopbackEngine, ValuesAreClampedWhenStored)
{
    const int64_t sound = createSound(steadyWav(100));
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
    const int64_t sound = createSound(steadyWav(4000));
    snd_set_volume(sound, 150);
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_NEAR(renderMix(1000).level(0, 100, 1000), full, 1e-4);
    snd_set_volume(sound, -5);
    renderMix(256);
    EXPECT_LT(renderMix(1000).level(0, 0, 1000), 1e-6);
    snd_set_volume(sound, 100);
    snd_set_pan(sound, 250);
    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix right = renderMix(1000);
    EXPECT_NEAR(right.level(1, 100, 1000), 0.5, 1e-3);
    EXPECT_LT(right.level(0, 100, 1000), 1e-4);
}

// ---- voices -----------------------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, StatusFollowsTheSound)
{
    const int64_t sound = createSound(steadyWav(1000));
    ASSERT_NE(sound, 0);
    EXPECT_TRUE(snd_exists(sound));
    EXPECT_EQ(snd_status(0), 3);
    EXPECT_EQ(snd_status(sound + 1000), 3);
    EXPECT_EQ(snd_status(sound), 0);   // made, never played

    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_EQ(snd_status(sound), 1);
    renderMix(500);
    EXPECT_EQ(snd_status(sound), 1);
    renderMix(600);
    EXPECT_EQ(snd_status(sound), 0);   // over by itself
    EXPECT_EQ(snd_voices_in_use(), 0);

    ASSERT_EQ(snd_play(sound, 0), 1);
    snd_stop(sound);
    EXPECT_EQ(snd_status(sound), 0);
    EXPECT_EQ(renderMix(100).lastSounding(), -1);

    ASSERT_EQ(snd_play(sound, 0), 1);
    snd_free(sound);
    EXPECT_FALSE(snd_exists(sound));
    EXPECT_EQ(snd_status(sound), 3);
    EXPECT_EQ(snd_voices_in_use(), 0);
    EXPECT_EQ(renderMix(100).lastSounding(), -1);
    EXPECT_EQ(snd_play(sound, 0), 0);
}

TEST_F(LoopbackEngine, LoopingVoiceKeepsPlayingUntilStopped)
{
    const int64_t sound = createSound(steadyWav(1000));
    ASSERT_EQ(snd_play(sound, 1), 1);
    const Mix mix = renderMix(25000);
    EXPECT_EQ(mix.lastSounding(), 24999);
    EXPECT_GT(mix.level(0, 24000, 25000), 0.1);
    EXPECT_EQ(snd_status(sound), 1);
    snd_stop(sound);
    EXPECT_EQ(snd_status(sound), 0);
    EXPECT_EQ(renderMix(1000).lastSounding(), -1);
}

TEST_F(LoopbackEngine, PlayingAgainRestartsFromTheFirstFrame)
{
    // a quiet first half and a loud second half
    std::vector<int16_t> samples(2000, 8192);
    std::fill(samples.begin() + 1000, samples.end(), 24576);
    const int64_t sound = createSound(wav16(samples));
    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix before = renderMix(1500);
    const double quiet = before.level(0, 10, 990), loud = before.level(0, 1010, 1500);
    EXPECT_NEAR(loud, 3 * quiet, 1e-4);

    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix after = renderMix(3000);
    EXPECT_NEAR(after.level(0, 0, 990), quiet, 1e-4);   // from the start, and only once
    EXPECT_NEAR(after.level(0, 1010, 2000), loud, 1e-4);
    EXPECT_NEAR(double(after.lastSounding()), 1999, 2);
    EXPECT_EQ(snd_voices_in_use(), 0);
}

TEST_F(LoopbackEngine, SixtyFourVoicesAtMost)
{
    std::vector<int64_t> sounds;
    for (int i = 0; i < 65; ++i)
        sounds.push_back(createSound(steadyWav(500, 100)));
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
        shortSounds.push_back(createSound(steadyWav(100)));
    for (int64_t sound : shortSounds)
        ASSERT_EQ(snd_play(sound, 0), 1);
    renderMix(200);
    for (int i = 0; i < 64; ++i) {
        more.push_back(createSound(steadyWav(100)));
        EXPECT_EQ(snd_play(more.back(), 0), 1) << "voice " << i;
    }
}

// ---- handles and lifetimes --------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, HandlesIssuedAndChosen)
{
    const auto image = steadyWav(300);
    const int64_t a = createSound(image), b = createSound(image);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);

    // a chosen number is used as given; an issued handle never lands on a live one
    EXPECT_EQ(createSound(image, b + 1), b + 1);
    const int64_t c = createSound(image);
    EXPECT_NE(c, 0);
    EXPECT_NE(c, b + 1);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    // 0 names no sound and other negative numbers ask for nothing
    EXPECT_EQ(createSound(image, 0), 0);
    EXPECT_EQ(createSound(image, -2), 0);
    EXPECT_EQ(snd_status(0), 3);
}

TEST_F(LoopbackEngine, ChosenNumberReplacesTheSoundUnderIt)
{
    const int64_t number = 77;
    ASSERT_EQ(createSound(steadyWav(3000), number), number);
    ASSERT_EQ(snd_play(number, 1), 1);
    renderMix(100);

    ASSERT_EQ(createSound(steadyWav(700), number), number);
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(number, info));
    EXPECT_EQ(info.frames, 700);
    EXPECT_EQ(snd_status(number), 0);   // the old sound's voice stopped with it
    EXPECT_EQ(snd_voices_in_use(), 0);

    // an image that cannot be read leaves the sound under the number as it was
    const std::vector<uint8_t> junk(64, 0x55);
    EXPECT_EQ(createSound(junk, number), 0);
    ASSERT_TRUE(snd_inspect(number, info));
    EXPECT_EQ(info.frames, 700);
}

TEST_F(LoopbackEngine, TheImageMayBeFreedAtOnce)
{
    const double full = centreLevel();
    auto image = std::make_unique<std::vector<uint8_t>>(steadyWav(2000));
    const int64_t sound = createSound(*image);
    std::fill(image->begin(), image->end(), 0xAA);
    image.reset();

    ASSERT_EQ(snd_play(sound, 0), 1);
    const Mix mix = renderMix(3000);
    EXPECT_NEAR(mix.level(0, 100, 1900), full, 1e-4);
    EXPECT_NEAR(double(mix.lastSounding()), 1999, 2);
}

TEST_F(LoopbackEngine, FreeingEverySound)
{
    std::vector<int64_t> sounds;
    for (int i = 0; i < 5; ++i)
        sounds.push_back(createSound(steadyWav(3000)));
    ASSERT_EQ(snd_play(sounds[0], 1), 1);
    ASSERT_EQ(snd_play(sounds[4], 0), 1);
    snd_free(-1);
    for (int64_t sound : sounds)
        EXPECT_FALSE(snd_exists(sound));
    EXPECT_EQ(snd_voices_in_use(), 0);
    EXPECT_EQ(renderMix(500).lastSounding(), -1);
    // and the engine goes on
    EXPECT_EQ(snd_play(createSound(steadyWav(300)), 0), 1);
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

// ---- the idle watchdog ------------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, IdleDevicePausesAfterTenSecondsAndPlayResumesIt)
{
    EXPECT_TRUE(snd_device_paused());   // paused until the first play
    EXPECT_EQ(renderMix(100).lastSounding(), -1);
    const int64_t sound = createSound(steadyWav(1000));
    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_FALSE(snd_device_paused());
    snd_watchdog_step(0);   // still playing
    renderMix(2000);           // and now over

    snd_watchdog_step(1000);    // the first idle reading
    snd_watchdog_step(11000);   // 10000 ms idle: not yet
    EXPECT_FALSE(snd_device_paused());
    snd_watchdog_step(11001);
    EXPECT_TRUE(snd_device_paused());
    snd_watchdog_step(30000);   // a paused device stays paused and nothing changes
    EXPECT_TRUE(snd_device_paused());

    ASSERT_EQ(snd_play(sound, 0), 1);
    EXPECT_FALSE(snd_device_paused());
    EXPECT_GT(renderMix(500).level(0, 0, 500), 0.1);

    // the idle time is counted afresh after a resume
    renderMix(1000);
    snd_watchdog_step(40000);
    snd_watchdog_step(50000);
    EXPECT_FALSE(snd_device_paused());
    snd_watchdog_step(50001);
    EXPECT_TRUE(snd_device_paused());
}

TEST_F(LoopbackEngine, APlayingVoiceKeepsTheDeviceAwake)
{
    const int64_t loop = createSound(steadyWav(500));
    snd_watchdog_step(0);
    ASSERT_EQ(snd_play(loop, 1), 1);
    for (int64_t now = 2000; now <= 60000; now += 2000) {
        renderMix(200);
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
    EXPECT_EQ(createSound(image), 0);
    EXPECT_EQ(createSound(image, 5), 0);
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
    const int64_t sound = createSound(steadyWav(100));
    EXPECT_NE(sound, 0);
    snd_shutdown();
    EXPECT_FALSE(snd_exists(sound));
    EXPECT_EQ(snd_status(sound), 3);
    EXPECT_EQ(createSound(steadyWav(100)), 0);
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

    const int64_t sound = createSound(steadyWav(200));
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

// The game's thread plays, places, stops and frees sounds (seeded draws) while a second thread wakes the idle
// watchdog over and over on a clock that leaps ahead, so that every idle moment pauses the device; the short sounds
// end by themselves on the device's own mixing thread. The thread sanitizer build runs it: any access to the
// engine's state outside its lock is a report. Every hundred rounds the game falls silent until the watchdog has
// woken twice more: the device must then be paused, and the next play must wake it.
TEST_F(NullDevice, PlayingWhileTheWatchdogPausesAndResumesTheDevice)
{
    std::atomic<bool> done{false};
    std::atomic<int64_t> wakeUps{0};
    std::thread watchdog([&] {
        int64_t now = 0;
        while (!done) {
            snd_watchdog_step(now += 20000);
            ++wakeUps;
            std::this_thread::yield();
        }
    });

    std::mt19937 draws(15);
    const std::vector<uint8_t> images[] = {steadyWav(64), steadyWav(441), steadyWav(4410)};
    std::vector<int64_t> sounds;
    int pauses = 0, resumes = 0;
    for (int round = 1; round <= 2000; ++round) {
        const int64_t some = sounds.empty() ? 0 : sounds[draws() % sounds.size()];
        switch (draws() % 6) {
        case 0:
            if (sounds.size() < 40)
                sounds.push_back(createSound(images[draws() % 3]));
            break;
        case 1:
            snd_play(some, draws() % 8 == 0 ? 1 : 0);   // now and then a loop, until it is stopped or freed
            break;
        case 2:
            snd_set_pan(some, int64_t(draws() % 201) - 100);
            snd_set_volume(some, double(draws() % 101));
            break;
        case 3:
            snd_stop(some);
            break;
        case 4:
            if (some != 0) {
                snd_free(some);
                sounds.erase(std::find(sounds.begin(), sounds.end(), some));
            }
            break;
        default:
            EXPECT_EQ(snd_status(some) == 3, some == 0);   // 3: no sound
            break;
        }
        if (round % 100 == 0) {
            snd_stop(-1);
            // (one wake-up may have begun before the stop: two more come after it)
            for (const int64_t seen = wakeUps; wakeUps < seen + 3;)
                std::this_thread::yield();
            pauses += snd_device_paused();
            if (sounds.empty())
                sounds.push_back(createSound(images[0]));
            resumes += snd_play(sounds.front(), 0) == 1 && !snd_device_paused();
        }
    }
    done = true;
    watchdog.join();

    EXPECT_EQ(pauses, 20);
    EXPECT_EQ(resumes, 20);
    snd_stop(-1);
    EXPECT_EQ(snd_voices_in_use(), 0);
    snd_free(-1);
    for (int64_t sound : sounds)
        EXPECT_FALSE(snd_exists(sound));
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
