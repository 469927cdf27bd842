#include "support/game_fixture.h"

#include "brix/game.h"
#include "brix/speech.h"
#include "key/key_once.h"
#include "runtime/clock.h"
#include "runtime/internal/raw_keys.h"
#include "runtime/keyboard.h"
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "structs/game_state.h"
#include "structs/weapons.h"
#include "support/sound_fixture.h"

#include <sys/stat.h>

std::vector<std::string> allGameSoundNames()
{
    std::vector<std::string> names = {"amb.ogg", "menumusic.ogg", "menuenter.ogg", "menuclick.ogg", "death.ogg",
                                      "jump.ogg", "land.ogg", "wall.ogg", "copter.ogg", "coptergun.ogg",
                                      "copteroff.ogg", "copteron.ogg", "copterturn.ogg", "item.ogg", "itemget.ogg",
                                      "enemy.ogg", "enemydeath.ogg", "enemyhit.ogg", "enemypush.ogg"};
    for (int i = 1; i <= 5; ++i) {
        names.push_back("step" + std::to_string(i) + ".ogg");
        names.push_back("pain" + std::to_string(i) + ".ogg");
    }
    for (int w = 0; w <= 5; ++w)
        for (const char *kind : {"fire", "draw", "hit1", "hit2"})
            names.push_back("weapon" + std::to_string(w) + kind + ".ogg");
    return names;
}

static int64_t hardwareKeyOf(int64_t scanCode)
{
    for (int64_t hw = 8; hw < 256; ++hw)
        if (scanCodeOfHardwareKey(hw) == scanCode)
            return hw;
    ADD_FAILURE() << "no hardware key for scan code " << scanCode;
    return 0;
}

void GameWorld::SetUp()
{
    clock_use_fake(1000000);
    random_seed(12345);
    window_use_headless();
    ASSERT_TRUE(window_init());
    openMainWindow(0, 480, 640, 400, 400, "Corvanta 1.1.1.488, 125");
    addSpeechLabel(0, 0, 30, 200, 20);
    focusGadget(0);
    speechHistory.clear();

    snd_reset_for_tests();
    snd_register_ogg_decoder();
    ASSERT_NE(snd_init_loopback(22050), 0);
    static std::string pack = writeTonePack(tempPath("tones.dat"), allGameSoundNames(), 22050);
    pack_close(PACK_ANY);
    pack_register_codec();
    sound_open_data(pack);
    sound_set_tuning();

    shutdownKeyboard();
    initKeyboard();
    createKeyLatchTable();
    openRenderArea(0, 0, 0, 160, 160);
    setKeyboardMode(2);

    static int world = 0;
    configFolder = tempPath("config" + std::to_string(world++));
    mkdir(configFolder.c_str(), 0755);
    gameStateStart();
    configDir = configFolder;
    playtime = 0;
    clearWeapons();
    Player = PlayerRecord{};
    Enemy = EnemyRecord{};
    Copter = CopterRecord{};
    Item = ItemRecord{};
}

void GameWorld::TearDown()
{
    shutdownKeyboard();
    snd_reset_for_tests();
    pack_close(PACK_ANY);
    window_shutdown();
    clock_use_real();
}

void GameWorld::press(int64_t scanCode)
{
    headless_post_raw_key(0, hardwareKeyOf(scanCode), true);
}

void GameWorld::release(int64_t scanCode)
{
    headless_post_raw_key(0, hardwareKeyOf(scanCode), false);
}

void GameWorld::tap(int64_t scanCode)
{
    press(scanCode);
    frames(1);
    release(scanCode);
    frames(1);
}

void GameWorld::frames(int n)
{
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(gameFrame(), FrameResult::Running);
}

void GameWorld::framesFor(int64_t ms)
{
    int64_t until = clockMs() + ms;
    while (clockMs() < until)
        ASSERT_EQ(gameFrame(), FrameResult::Running);
}

std::string GameWorld::lastSpoken() const
{
    return speechHistory.empty() ? std::string("<nothing>") : speechHistory.back();
}
