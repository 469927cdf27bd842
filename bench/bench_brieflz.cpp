// BriefLZ decoding throughput (bytes of output per second) on the real sound set, the build's sounds.dat (read from
// CRV_SOUNDS or ./sounds.dat: run it from the build folder): the entries it stores compressed, and all its Ogg
// Vorbis files compressed by our packtool compressor; and on synthetic data of two kinds compressed by the same
// compressor with its default block size; and the compressor's own speed on the synthetic data, which bounds how
// long making a sound set takes.
#include "runtime/internal/brieflz.h"
#include "runtime/pack.h"

#include "packtool/brieflz_encoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

// Synthetic data of two kinds (argument 0: PCM-like, 1: text-like), 2 MiB each.
void BM_DecodeSynthetic(benchmark::State &state)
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
BENCHMARK(BM_DecodeSynthetic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CompressSynthetic(benchmark::State &state)
{
    const std::vector<uint8_t> &data = sample(int(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> packed = brieflz_compress(data.data(), data.size(), BLOCK_SIZE);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.SetLabel(state.range(0) == 0 ? "pcm16" : "text");
}
BENCHMARK(BM_CompressSynthetic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One entry of sounds.dat: its name, its stored bytes (a BriefLZ stream when compressed, else the file itself)
// and its unpacked size.
struct StoredEntry {
    std::string name;
    std::vector<uint8_t> stored;
    uint64_t unpacked = 0;
    bool compressed() const { return stored.size() != unpacked; }
};

uint64_t readLe(const std::vector<uint8_t> &bytes, size_t at, int count)
{
    uint64_t v = 0;
    for (int k = count - 1; k >= 0; --k)
        v = v << 8 | bytes[at + size_t(k)];
    return v;
}

// The entries of the build's sounds.dat as they lie in the file (runtime/pack.h gives the layout), each checked
// against what the game's own pack reader unpacks. Empty, with the reason in error, when it cannot be read.
std::vector<StoredEntry> soundsDatEntries(std::string &error)
{
    const char *env = std::getenv("CRV_SOUNDS");
    const std::string path = env ? env : "sounds.dat";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 4 || (std::memcmp(file.data(), "2zlp", 4) != 0 && std::memcmp(file.data(), "1zlp", 4) != 0)) {
        error = "no sounds.dat: run from the build folder or set CRV_SOUNDS";
        return {};
    }
    const size_t header = file[0] == '1' ? 24 : 18;
    std::vector<StoredEntry> entries;
    for (size_t at = 4; at < file.size();) {
        if (file.size() - at < header) {
            error = "sounds.dat ends inside an entry's header";
            return {};
        }
        StoredEntry e;
        e.unpacked = readLe(file, at, 8);
        const uint64_t stored = readLe(file, at + 8, 8), nameLength = readLe(file, at + 16, 2);
        at += header;
        if (file.size() - at < nameLength || file.size() - at - nameLength < stored) {
            error = "sounds.dat ends inside an entry";
            return {};
        }
        e.name.assign(file.begin() + long(at), file.begin() + long(at + nameLength));
        at += nameLength;
        e.stored.assign(file.begin() + long(at), file.begin() + long(at + stored));
        at += stored;
        entries.push_back(std::move(e));
    }
    // The game's reader must see the same entries with the same contents.
    pack_register_codec();
    if (!pack_open(0, path)) {
        error = "the game's pack reader does not open " + path;
        return {};
    }
    for (const StoredEntry &e : entries) {
        std::vector<uint8_t> theirs(e.unpacked), ours(e.unpacked);
        bool same = pack_unpack_to_memory(0, theirs.data(), int64_t(e.unpacked), e.name) == int64_t(e.unpacked);
        if (e.compressed())
            same = same && brieflz_decode_stream(e.stored.data(), e.stored.size(), ours.data(), ours.size()) ==
                               int64_t(e.unpacked);
        else
            ours = e.stored;
        if (!same || ours != theirs) {
            error = e.name + " does not read as the game's pack reader reads it";
            pack_close(0);
            return {};
        }
    }
    pack_close(0);
    return entries;
}

const std::vector<StoredEntry> &soundsDat(std::string &error)
{
    static std::string why;
    static const std::vector<StoredEntry> entries = soundsDatEntries(why);
    error = why;
    return entries;
}

// Decodes each stream in turn into its own buffer (made once); sets the throughput and the compression counters.
void decodeStreams(benchmark::State &state, const std::vector<std::vector<uint8_t>> &streams,
                   std::vector<std::vector<uint8_t>> &outs)
{
    int64_t total = 0, stored = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        total += int64_t(outs[i].size());
        stored += int64_t(streams[i].size());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < streams.size(); ++i)
            benchmark::DoNotOptimize(
                brieflz_decode_stream(streams[i].data(), streams[i].size(), outs[i].data(), outs[i].size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * total);
    state.counters["streams"] = double(streams.size());
    state.counters["ratio"] = double(stored) / double(total);
}

// The entries sounds.dat holds compressed, exactly as they lie in it, decoded one after the other: the BriefLZ
// work of unpacking the whole sound set (the entries stored as they are cost no decoding and are left out). The
// set is Ogg Vorbis, which hardly compresses: packtool keeps a compressed form only where it is smaller, which
// here is mostly the small files, whose headers shrink a little.
void BM_DecodeSoundsDat(benchmark::State &state)
{
    std::string error;
    const std::vector<StoredEntry> &entries = soundsDat(error);
    if (entries.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::vector<uint8_t>> streams, outs;
    for (const StoredEntry &e : entries) {
        if (e.compressed()) {
            streams.push_back(e.stored);
            outs.emplace_back(e.unpacked);
        }
    }
    if (streams.empty()) {
        state.SkipWithError("sounds.dat holds no compressed entry");
        return;
    }
    decodeStreams(state, streams, outs);
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_DecodeSoundsDat)->Unit(benchmark::kMillisecond);

// Every Ogg Vorbis file of sounds.dat, the ones it stores as they are too, compressed here by packtool's
// compressor (default block size) whether or not that pays, and decoded one after the other: the decoder on
// nearly incompressible data, as it would be if every sound were stored compressed.
void BM_DecodeSoundsDatAllCompressed(benchmark::State &state)
{
    std::string error;
    const std::vector<StoredEntry> &entries = soundsDat(error);
    if (entries.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::vector<uint8_t>> streams, outs;
    for (const StoredEntry &e : entries) {
        std::vector<uint8_t> ogg(e.unpacked);
        if (e.compressed())
            brieflz_decode_stream(e.stored.data(), e.stored.size(), ogg.data(), ogg.size());
        else
            ogg = e.stored;
        streams.push_back(brieflz_compress(ogg.data(), ogg.size(), BLOCK_SIZE));
        outs.emplace_back(ogg.size());
    }
    decodeStreams(state, streams, outs);
}
BENCHMARK(BM_DecodeSoundsDatAllCompressed)->Unit(benchmark::kMillisecond);

} // namespace
