// What a game start costs in sound: decoding Ogg Vorbis clips whole into PCM and handing them to the mixer, and
// what a key press costs before it is heard (starting a voice).
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_decode.h"
#include "runtime/sound_engine_testing.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>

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

    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, rate, 0.4f);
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
    ogg_packet a, b, c;
    vorbis_analysis_headerout(&dsp, &comment, &a, &b, &c);
    ogg_stream_packetin(&stream, &a);
    ogg_stream_packetin(&stream, &b);
    ogg_stream_packetin(&stream, &c);
    while (ogg_stream_flush(&stream, &page))
        writePage();
    for (long done = 0;;) {
        const long piece = std::min<long>(1024, frames - done);
        if (piece > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, int(piece));
            for (long i = 0; i < piece; ++i) {
                const double t = double(done + i) / rate;
                buffer[0][i] = float(0.5 * std::sin(2 * M_PI * (880 - 300 * t) * t)) + noise(random);
            }
        }
        vorbis_analysis_wrote(&dsp, int(piece));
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
        if (piece <= 0)
            break;
        done += piece;
    }
    while (ogg_stream_flush(&stream, &page))
        writePage();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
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
    snd_reset_for_tests();
    snd_register_ogg_decoder();
    if (!snd_init_loopback(rate)) {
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
    snd_reset_for_tests();
    snd_register_ogg_decoder();
    if (!snd_init_loopback(rate)) {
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
