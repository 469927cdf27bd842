// What a game start costs in sound: decoding Ogg Vorbis clips whole into PCM and handing them to the mixer, and
// what a key press costs before it is heard (starting a voice).
#include "runtime/sound_engine.h"
#include "runtime/internal/sound_engine_decode.h"
#include "runtime/sound_engine_testing.h"
#include "support/headless.h"
#include "support/sound_data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int rate = 44100;

// A clip like the game's: a falling tone with some noise, mono, `seconds` long, as Ogg Vorbis.
std::vector<uint8_t> makeClip(double seconds)
{
    const long frames = long(seconds * rate);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        samples[size_t(i)] = float(0.5 * std::sin(2 * M_PI * (880 - 300 * t) * t)) + noise(random);
    }
    return encodeOgg(samples, 1, rate, 0.4f);
}

// Decoding alone: the clip length in tenths of a second is the argument.
void BM_DecodeOgg(benchmark::State &state)
{
    const auto clip = makeClip(double(state.range(0)) / 10);
    const std::vector<const AudioDecoder *> decoders{&snd_ogg_decoder()};
    int64_t pcmBytes = 0;
    for (auto _ : state) {
        DecodedSound sound;
        benchmark::DoNotOptimize(snd_decode_image(clip.data(), clip.size(), decoders, sound));
        pcmBytes = int64_t(sound.pcm.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pcmBytes);   // PCM made
}
BENCHMARK(BM_DecodeOgg)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// A game start: 40 clips of half a second made into sounds and freed again, on a loopback mixer.
void BM_LoadGameSounds(benchmark::State &state)
{
    const auto clip = makeClip(0.5);
    if (!startLoopbackSound(rate)) {
        state.SkipWithError("no loopback device");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i)
            benchmark::DoNotOptimize(snd_create_from_memory(-1, clip.data(), int64_t(clip.size()), 1));
        state.PauseTiming();
        snd_free(-1);
        state.ResumeTiming();
    }
    snd_reset_for_tests();
}
BENCHMARK(BM_LoadGameSounds)->Unit(benchmark::kMillisecond);

// A key press: restart a placed sound (stop its voice, take one, set gain, pan and pitch, start it).
void BM_PlayPlacedSound(benchmark::State &state)
{
    const auto clip = makeClip(0.3);
    if (!startLoopbackSound(rate)) {
        state.SkipWithError("no loopback device");
        return;
    }
    const int64_t sound = snd_create_from_memory(-1, clip.data(), int64_t(clip.size()), 1);
    std::vector<float> mix(2 * 256);
    int64_t pan = -100;
    for (auto _ : state) {
        snd_set_pan(sound, pan);
        snd_set_volume(sound, 80);
        benchmark::DoNotOptimize(snd_play(sound, 0));
        pan = pan >= 100 ? -100 : pan + 10;
        state.PauseTiming();
        snd_render(mix.data(), 256);
        state.ResumeTiming();
    }
    snd_reset_for_tests();
}
BENCHMARK(BM_PlayPlacedSound)->Unit(benchmark::kMicrosecond);

} // namespace
