// The game's own work in one frame, with the enemy on the board: reading the keys, the enemy's, the item's and the
// copter's rules, the sounds they place. What it leaves out: the window system. It runs on the headless desktop,
// so the GLib main loop that a real window turns every frame (most of the main thread's time in a running game)
// is missing and the frame's waits return at once; on the fake clock the frame's 5 ms sleep costs nothing. It is
// therefore neither a frame rate nor the game's processor share: bench/game_cpu.sh measures those on the real
// program and its GTK window. Run it from the build folder (it reads ./sounds.dat) or give the path in CRV_SOUNDS.
#include "brix/game.h"
#include "key/key_once.h"
#include "runtime/clock.h"
#include "runtime/internal/board_picture_cairo.h"
#include "runtime/keyboard.h"
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "runtime/window.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "structs/game_state.h"
#include "support/headless.h"
#include "support/sound_data.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <string>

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
        const std::string settings = tempPath("crv.ini");
        configDir = settings.substr(0, settings.rfind('/'));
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

// gameFrame after gameFrame in that moment, on the fake clock (each frame moves it on by its waits); the settings
// save is held off, as it has its own cost.
void BM_FrameWorkHeadless(benchmark::State &state)
{
    clock_use_fake(1000000);
    if (!startWorld(state))
        return;
    startGame();
    busyBoard();
    saveTimer = clockMs() + (int64_t(1) << 40);
    for (auto _ : state) {
        if (gameFrame() != FrameResult::Running)
            state.SkipWithError("the game ended");
    }
    state.SetLabel("no window system, no waits: see bench/game_cpu.sh");
    snd_free(-1);
    clock_use_real();
}
BENCHMARK(BM_FrameWorkHeadless)->Unit(benchmark::kMicrosecond);

// Drawing the game's area afresh, as when the area is made or the board changes: the board of 41 squares with
// every piece on it, into an image of the area's size.
void BM_DrawBoardPicture(benchmark::State &state)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PICTURE_SIZE, PICTURE_SIZE);
    cairo_t *cr = cairo_create(surface);
    BoardPicture picture;
    picture.squares = 41;
    picture.enemyShown = picture.itemShown = picture.copterShown = true;
    picture.enemy = 30;
    picture.item = 20;
    int64_t step = 0;
    for (auto _ : state) {
        picture.player = float(step % 41);   // someone moved since the last drawing
        picture.copter = float((step + 7) % 41);
        ++step;
        drawRenderArea(cr, PICTURE_SIZE, PICTURE_SIZE, 0, picture);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawBoardPicture)->Unit(benchmark::kMicrosecond);

// What a frame in which pieces moved costs in memory: the area's canvas changed piece by piece (the window then
// sends the boxes that changed; that share is in bench/render_area_cost). Frames in which nothing moved do
// nothing.
void BM_ShowMovedPieces(benchmark::State &state)
{
    PictureCanvas canvas(PICTURE_SIZE, PICTURE_SIZE);
    BoardPicture picture;
    picture.squares = 41;
    picture.enemyShown = picture.itemShown = picture.copterShown = true;
    picture.enemy = 30;
    picture.item = 20;
    int64_t step = 0;
    for (auto _ : state) {
        picture.player = float(step % 41);
        picture.copter = float((step + 7) % 41);
        ++step;
        benchmark::DoNotOptimize(canvas.show(picture, 0));
    }
}
BENCHMARK(BM_ShowMovedPieces)->Unit(benchmark::kMicrosecond);

} // namespace
