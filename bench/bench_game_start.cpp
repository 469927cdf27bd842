// What a game start costs in sound, on the real sound set: every sound the game loads at "start game", taken from
// sounds.dat (pack lookup, BriefLZ unpacking, Ogg Vorbis decoding, the mixer's buffer), next to what libvorbisfile
// alone needs to decode the same entries. Run it from the build folder (it reads ./sounds.dat) or give the path in
// CRV_SOUNDS.
#include "brix/game.h"
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "structs/game_state.h"
#include "structs/weapons.h"
#include "support/headless.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string soundsPath()
{
    const char *env = std::getenv("CRV_SOUNDS");
    return env ? env : "sounds.dat";
}

bool openSounds(benchmark::State &state)
{
    static bool ready = false;
    if (!ready) {
        openHeadlessMainWindow();
        if (!startLoopbackSound(44100)) {
            state.SkipWithError("no loopback device");
            return false;
        }
        pack_register_codec();
        ready = true;
    }
    pack_close(PACK_ANY);
    if (!pack_open(0, soundsPath())) {
        state.SkipWithError("no sounds.dat: run from the build folder or set CRV_SOUNDS");
        return false;
    }
    return true;
}

// Everything runGame and newGameReset load.
void BM_LoadGameSounds(benchmark::State &state)
{
    if (!openSounds(state))
        return;
    sound_set_tuning();
    steps.assign(6, GameSound{});
    pains.assign(6, GameSound{});
    for (auto _ : state) {
        loadGameSounds();
        sound_load(ambience, "amb.ogg", 1);
        resetWeapons();
        state.PauseTiming();
        snd_free(-1);
        clearWeapons();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadGameSounds)->Unit(benchmark::kMillisecond);

struct Memory {
    const std::vector<unsigned char> *data;
    size_t at;
};

size_t readMemory(void *out, size_t size, size_t count, void *source)
{
    auto *m = static_cast<Memory *>(source);
    size_t want = size * count;
    size_t left = m->data->size() - m->at;
    size_t n = want < left ? want : left;
    std::memcpy(out, m->data->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

int seekMemory(void *source, ogg_int64_t offset, int whence)
{
    auto *m = static_cast<Memory *>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->at) : int64_t(m->data->size());
    int64_t to = base + offset;
    if (to < 0 || to > int64_t(m->data->size()))
        return -1;
    m->at = size_t(to);
    return 0;
}

long tellMemory(void *source)
{
    return long(static_cast<Memory *>(source)->at);
}

// The same entries, already unpacked, decoded by libvorbisfile alone into one buffer each.
void BM_VorbisDecodeOnly(benchmark::State &state)
{
    if (!openSounds(state))
        return;
    std::vector<std::vector<unsigned char>> files;
    pack_examine(0);
    std::vector<std::pair<std::string, int64_t>> names;
    while (pack_next_entry(0)) {
        std::string name = pack_entry_name(0);
        int64_t size = pack_entry_size(0, PACK_SIZE_UNPACKED);
        if (name != "menumusic.ogg" && name != "menuclick.ogg" && name != "menuenter.ogg" && name != "copterturn.ogg")
            names.push_back({name, size});   // what a game start loads (the steps twice: the player's, the enemy's)
        if (name.rfind("step", 0) == 0)
            names.push_back({name, size});
    }
    for (const auto &[name, size] : names) {
        std::vector<unsigned char> data(static_cast<size_t>(size));
        if (pack_unpack_to_memory(0, data.data(), size, name) != size) {
            state.SkipWithError(("cannot unpack " + name).c_str());
            return;
        }
        files.push_back(std::move(data));
    }
    for (auto _ : state) {
        int64_t bytes = 0;
        for (const auto &file : files) {
            Memory m{&file, 0};
            OggVorbis_File vf;
            ov_callbacks cb{readMemory, seekMemory, nullptr, tellMemory};
            if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0)
                continue;
            std::vector<char> pcm(size_t(ov_pcm_total(&vf, -1)) * size_t(ov_info(&vf, -1)->channels) * 2);
            size_t at = 0;
            int section = 0;
            while (at < pcm.size()) {
                long got = ov_read(&vf, pcm.data() + at, int(std::min<size_t>(4096, pcm.size() - at)), 0, 2, 1,
                                   &section);
                if (got <= 0)
                    break;
                at += size_t(got);
            }
            bytes += int64_t(at);
            ov_clear(&vf);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_VorbisDecodeOnly)->Unit(benchmark::kMillisecond);

} // namespace
