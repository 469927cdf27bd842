// The Ogg Vorbis decoder: files made on the spot, decoded whole or in pieces, surround folded into stereo, and
// what is not Ogg Vorbis refused.
#include "runtime/internal/sound_engine_decode.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "support/loopback_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<float> sine(int frames, int channels, int rate, double hz, float amplitude)
{
    std::vector<float> out(size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        out[size_t(i * channels)] = amplitude * float(std::sin(2 * M_PI * hz * i / rate));
    return out;   // only the first channel sounds
}

TEST_F(LoopbackEngine, OggVorbisSounds)
{
    const int rate = 22050, frames = 5000;
    const std::vector<float> tone = sine(frames, 1, rate, 441, 0.5f);
    const auto ogg = encodeOgg(tone, 1, rate);
    ASSERT_GT(ogg.size(), 100u);
    const int64_t sound = createSound(ogg);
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
    EXPECT_NEAR(double(renderMix(3 * frames).lastSounding()), frames * 2.0, 8);

    const auto stereo = encodeOgg(sine(3000, 2, mixRate, 441, 0.5f), 2, mixRate);
    const int64_t stereoSound = createSound(stereo);
    ASSERT_TRUE(snd_inspect(stereoSound, info));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 3000);
    ASSERT_EQ(snd_play(stereoSound, 0), 1);
    const Mix mix = renderMix(2000);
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
    EXPECT_EQ(createSound(ogg), 0);
    snd_register_ogg_decoder();
    snd_register_ogg_decoder();   // the second does nothing
    EXPECT_NE(createSound(ogg), 0);
    snd_reset_for_tests();
}

} // namespace
