// What a game start costs, on the real sound set: startGame itself (the settings file read, every sound of a game
// unpacked from the build's sounds.dat (pack lookup, BriefLZ, Ogg Vorbis decoding, the mixer's buffer), the ambience
// started, the new-game values with the six weapons' sounds), on the game's own sound device (OpenAL, null output
// unless ALSOFT_DRIVERS says otherwise) and the headless desktop; next to what libvorbisfile alone needs to decode
// the same entries. The sound data is opened once, as at program start-up (sound_open_data), and is not timed. Run it
// from the build folder (it reads ./sounds.dat) or give the path in CRV_SOUNDS.
#include "brix/game.h"
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "structs/game_state.h"
#include "structs/weapons.h"
#include "support/headless.h"
#include "support/sound_data.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The program's start-up as far as a game needs it: the desktop, the sound engine on its own device, the pack
// codec, the sound data, the tuning, the start values and the empty weapon list, the settings in a fresh folder.
bool startUp(benchmark::State &state)
{
    static bool ready = false;
    if (!ready) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        snd_prepare();
        openHeadlessMainWindow();
        snd_register_ogg_decoder();
        if (!snd_init()) {
            state.SkipWithError("no sound device");
            return false;
        }
        pack_register_codec();
        const char *path = std::getenv("CRV_SOUNDS");
        sound_open_data(path ? path : "sounds.dat");
        sound_set_tuning();
        gameStateStart();
        const std::string settings = tempPath("crv.ini");
        configDir = settings.substr(0, settings.rfind('/'));
        clearWeapons();
        ready = true;
    }
    if (!pack_examine(0)) {
        state.SkipWithError("no sounds.dat: run from the build folder or set CRV_SOUNDS");
        return false;
    }
    return true;
}

// The first game of a run: startGame from a program that has loaded no game sound yet. Between games every sound
// is freed again, untimed. A sound the data lacks would show a message box (and make the start look cheaper): the
// benchmark then fails with its text.
void BM_StartGame(benchmark::State &state)
{
    if (!startUp(state))
        return;
    for (auto _ : state) {
        startGame();
        state.PauseTiming();
        snd_free(-1);
        clearWeapons();
        state.ResumeTiming();
    }
    if (!headless_message_boxes().empty())
        state.SkipWithError(headless_message_boxes().front().text.c_str());
}
BENCHMARK(BM_StartGame)->Unit(benchmark::kMillisecond);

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

// Decodes one Ogg Vorbis file whole into 16-bit PCM; the bytes made, or -1 when it does not open or decode to
// the length its header gives.
int64_t decodeWhole(const std::vector<unsigned char> &file)
{
    Memory m{&file, 0};
    OggVorbis_File vf;
    ov_callbacks cb{readMemory, seekMemory, nullptr, tellMemory};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0)
        return -1;
    const ogg_int64_t frames = ov_pcm_total(&vf, -1);
    if (frames <= 0) {
        ov_clear(&vf);
        return -1;
    }
    std::vector<char> pcm(size_t(frames) * size_t(ov_info(&vf, -1)->channels) * 2);
    size_t at = 0;
    int section = 0;
    while (at < pcm.size()) {
        long got = ov_read(&vf, pcm.data() + at, int(std::min<size_t>(4096, pcm.size() - at)), 0, 2, 1, &section);
        if (got <= 0)
            break;
        at += size_t(got);
    }
    ov_clear(&vf);
    return at == pcm.size() ? int64_t(at) : -1;
}

// The entries a game start loads (54: the steps twice, the player's and the enemy's), already unpacked, decoded by
// libvorbisfile alone into one buffer each, the way the game's decoder calls it: the part of BM_StartGame that is
// Ogg Vorbis decoding. A file that fails to decode would make that part look smaller: the benchmark then fails,
// naming how many did.
void BM_VorbisDecodeOnly(benchmark::State &state)
{
    if (!startUp(state))
        return;
    // Every name the game loads but the menu's sounds and the copter's turn, and the steps once more.
    std::vector<std::string> names;
    for (const std::string &name : allGameSoundNames())
        if (name != "menumusic.ogg" && name != "menuclick.ogg" && name != "menuenter.ogg" && name != "copterturn.ogg")
            names.push_back(name);
    for (int i = 1; i <= 5; ++i)
        names.push_back("step" + std::to_string(i) + ".ogg");
    std::vector<std::vector<unsigned char>> files;
    for (const std::string &name : names) {
        int64_t size = -1;
        pack_examine(0);
        while (size < 0 && pack_next_entry(0))
            if (pack_entry_name(0) == name)
                size = pack_entry_size(0, PACK_SIZE_UNPACKED);
        std::vector<unsigned char> data(static_cast<size_t>(std::max<int64_t>(size, 0)));
        if (size <= 0 || pack_unpack_to_memory(0, data.data(), size, name) != size) {
            state.SkipWithError(("cannot unpack " + name).c_str());
            return;
        }
        files.push_back(std::move(data));
    }
    int64_t failed = 0, bytes = 0;
    for (auto _ : state) {
        failed = 0;
        bytes = 0;
        for (const auto &file : files) {
            const int64_t made = decodeWhole(file);
            if (made < 0)
                ++failed;
            else
                bytes += made;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = double(files.size());
    state.counters["pcm_bytes"] = double(bytes);
    if (failed > 0)
        state.SkipWithError((std::to_string(failed) + " of " + std::to_string(files.size()) + " files did not decode")
                                .c_str());
}
BENCHMARK(BM_VorbisDecodeOnly)->Unit(benchmark::kMillisecond);

} // namespace
