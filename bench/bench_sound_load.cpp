// What one sound costs, on synthetic clips made on the spot: decoding an Ogg Vorbis clip whole into PCM, making it
// into a sound (decoding plus the mixer's buffer), and what a key press costs before it is heard (starting a
// voice). What a game start costs on the real sound set is bench_game_start's.
#include "runtime/sound_engine.h"
#include "runtime/internal/sound_engine_decode.h"
#include "runtime/sound_engine_testing.h"
#include "support/headless.h"
#include "support/sound_data.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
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

// Making one clip into a sound: decoding it and handing its PCM to the mixer (the clip length in tenths of a
// second is the argument; next to BM_DecodeOgg's figure it shows what the mixer's buffer adds). Freeing it again
// is not timed.
void BM_CreateSound(benchmark::State &state)
{
    const auto clip = makeClip(double(state.range(0)) / 10);
    if (!startLoopbackSound(rate)) {
        state.SkipWithError("no loopback device");
        return;
    }
    for (auto _ : state) {
        const int64_t sound = snd_create_from_memory(-1, clip.data(), int64_t(clip.size()), 1);
        if (sound == 0) {
            state.SkipWithError("the clip did not make a sound");
            break;
        }
        state.PauseTiming();
        snd_free(sound);
        state.ResumeTiming();
    }
    snd_reset_for_tests();
}
BENCHMARK(BM_CreateSound)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// A key press: restart a placed sound (set its pan and volume, stop its voice, take one, start it), with the
// argument's number of looping sounds already playing (4: the ambience and the enemy's, the item's and the
// copter's loops of a running game; every play looks at each voice in use). Between plays the mixer renders 256
// frames, as it moves on between key presses. Only the play is timed, each one by the steady clock (manual time:
// the figure includes one clock reading, about 20 ns here), so the Time column is the play alone; the CPU column
// counts whole iterations, the untimed rendering included.
void BM_PlayPlacedSound(benchmark::State &state)
{
    const auto clip = makeClip(0.3);
    if (!startLoopbackSound(rate)) {
        state.SkipWithError("no loopback device");
        return;
    }
    for (int64_t i = 0; i < state.range(0); ++i) {
        const int64_t loop = snd_create_from_memory(-1, clip.data(), int64_t(clip.size()), 1);
        if (snd_play(loop, 1) == 0) {
            state.SkipWithError("a looping sound did not start");
            snd_reset_for_tests();
            return;
        }
    }
    const int64_t sound = snd_create_from_memory(-1, clip.data(), int64_t(clip.size()), 1);
    std::vector<float> mix(2 * 256);
    int64_t pan = -100;
    int64_t failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        snd_set_pan(sound, pan);
        snd_set_volume(sound, 80);
        const int64_t played = snd_play(sound, 0);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        failed += played == 0;
        pan = pan >= 100 ? -100 : pan + 10;
        snd_render(mix.data(), 256);
    }
    if (failed > 0)
        state.SkipWithError((std::to_string(failed) + " plays did not start").c_str());
    snd_reset_for_tests();
}
BENCHMARK(BM_PlayPlacedSound)->ArgName("playing")->Arg(0)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
