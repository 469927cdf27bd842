// BriefLZ decoding throughput (bytes of output per second) on the kinds of data the game unpacks, compressed by
// our own packtool compressor with its default block size; and the compressor's own speed, which bounds how long
// making sounds.dat takes.
#include "runtime/internal/brieflz.h"

#include "packtool/brieflz_encoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint64_t BLOCK_SIZE = 65536;

// 16-bit mono samples of a synthesized game sound: two tones whose periods are whole numbers of samples, under an
// envelope that steps every 10 ms, with a little noise on one sample in eight. Part repeats, part does not:
// it compresses to a little over half.
std::vector<uint8_t> pcmLike(size_t samples)
{
    std::mt19937 rng(1);
    std::vector<uint8_t> out;
    out.reserve(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
        const double t = double(i) / 44100.0;
        const double envelope = std::exp(-2.0 * std::fmod(double(i / 441) * 0.01, 0.5));
        double v = envelope * (8000 * std::sin(2 * std::numbers::pi * 441 * t) +
                               2500 * std::sin(2 * std::numbers::pi * 220.5 * t));
        if (rng() % 8 == 0)
            v += double(int(rng() % 64) - 32);
        const auto s = uint16_t(int16_t(std::lround(v)));
        out.push_back(uint8_t(s & 0xFF));
        out.push_back(uint8_t(s >> 8));
    }
    return out;
}

// Sentences from a small vocabulary, like a text or configuration file.
std::vector<uint8_t> textLike(size_t size)
{
    static const char *words[] = {"the", "enemy", "copter", "comes", "back", "at", "a", "higher", "level", "and",
                                  "the", "player", "jumps", "over", "it", "to", "square", "forty", "with", "knife"};
    std::mt19937 rng(2);
    std::string s;
    while (s.size() < size) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += rng() % 11 == 0 ? ".\n" : " ";
    }
    s.resize(size);
    return {s.begin(), s.end()};
}

const std::vector<uint8_t> &sample(int kind)
{
    static const std::vector<uint8_t> pcm = pcmLike(1 << 20);        // 2 MiB
    static const std::vector<uint8_t> text = textLike(2 << 20);      // 2 MiB
    return kind == 0 ? pcm : text;
}

void BM_Decode(benchmark::State &state)
{
    const std::vector<uint8_t> &data = sample(int(state.range(0)));
    const std::vector<uint8_t> packed = brieflz_compress(data.data(), data.size(), BLOCK_SIZE);
    std::vector<uint8_t> out(data.size());
    if (brieflz_decode_stream(packed.data(), packed.size(), out.data(), out.size()) != int64_t(data.size()) ||
        out != data) {
        state.SkipWithError("stream did not decode to its data");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(brieflz_decode_stream(packed.data(), packed.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(packed.size()) / double(data.size());
    state.SetLabel(state.range(0) == 0 ? "pcm16" : "text");
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State &state)
{
    const std::vector<uint8_t> &data = sample(int(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> packed = brieflz_compress(data.data(), data.size(), BLOCK_SIZE);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.SetLabel(state.range(0) == 0 ? "pcm16" : "text");
}
BENCHMARK(BM_Compress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
