// The game's frame: the work of one frame without its sleep (fake clock: sleeping and waiting cost nothing), and
// the processor share of a running game in real time, frame loop and sound mixer together, with the ambience and
// the enemy playing. Run it from the build folder (it reads ./sounds.dat) or give the path in CRV_SOUNDS.
#include "brix/game.h"
#include "key/key_once.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "runtime/window.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "structs/game_state.h"
#include "support/headless.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/resource.h>

namespace {

bool startWorld(benchmark::State &state)
{
    static bool ready = false;
    if (!ready) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        openHeadlessMainWindow();
        snd_register_ogg_decoder();
        snd_init();
        pack_register_codec();
        const char *path = std::getenv("CRV_SOUNDS");
        if (!pack_open(0, path ? path : "sounds.dat")) {
            state.SkipWithError("no sounds.dat: run from the build folder or set CRV_SOUNDS");
            return false;
        }
        sound_set_tuning();
        createKeyLatchTable();
        initKeyboard();
        gameStateStart();
        configDir = "/tmp";
        ready = true;
    }
    return true;
}

// A busy moment: the enemy on the board, walking, its loop and steps placed every move.
void busyBoard()
{
    enemySpawnTimer = clockMs() - enemySpawnTime;
    Enemy.speed = 20;
    Player.health = 1e9f;
}

void BM_FrameWork(benchmark::State &state)
{
    clock_use_fake(1000000);
    if (!startWorld(state))
        return;
    startGame();
    busyBoard();
    saveTimer = clockMs() + (int64_t(1) << 40);   // the file save has its own cost; not part of a frame's work
    for (auto _ : state) {
        if (gameFrame() != FrameResult::Running)
            state.SkipWithError("the game ended");
    }
    snd_free(-1);
    clock_use_real();
}
BENCHMARK(BM_FrameWork)->Unit(benchmark::kMicrosecond);

double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Three seconds of real play; the counter is the share of one core the whole process used.
void BM_RunningGameCpuShare(benchmark::State &state)
{
    clock_use_real();
    if (!startWorld(state))
        return;
    startGame();
    busyBoard();
    for (auto _ : state) {
        double cpu0 = cpuSeconds();
        int64_t t0 = clockMs();
        int64_t frames = 0;
        while (clockMs() < t0 + 3000) {
            gameFrame();
            ++frames;
        }
        double wall = double(clockMs() - t0) / 1000.0;
        state.counters["cpu_share_percent"] = 100.0 * (cpuSeconds() - cpu0) / wall;
        state.counters["frames_per_second"] = double(frames) / wall;
    }
    snd_free(-1);
}
BENCHMARK(BM_RunningGameCpuShare)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
