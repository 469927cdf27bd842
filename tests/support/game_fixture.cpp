// tests/support/game_fixture.cpp — the known world of the tests of the game's rules (see game_fixture.h).
#include "support/game_fixture.h"

#include "brix/game.h"
#include "brix/speech.h"
#include "key/key_once.h"
#include "key/scan_codes.h"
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
#include "support/headless.h"
#include "support/sound_data.h"

#include <sys/stat.h>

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
    // The fake clock and the fixed seed make every run of a test see the same times and the same
    // draws.
    clock_use_fake(1000000);
    random_seed(12345);
    // An ASSERT in a void SetUp returns from it at once, so nothing after a failed window or sound
    // start is set up.
    ASSERT_TRUE(openHeadlessMainWindow());
    speechHistory.clear();

    ASSERT_TRUE(startLoopbackSound(soundRate));
    // The variable is static, so the tone pack is written only once per test program. Later tests
    // in the same program reuse the file at the same path.
    static std::string pack = writeTonePack(tempPath("tones.dat"), allGameSoundNames(), toneFrames);
    pack_close(PACK_ANY);
    pack_register_codec();
    sound_open_data(pack);
    sound_set_tuning();

    // The keyboard is shut down before it is started. This way a keyboard left by an earlier test
    // in the same program begins fresh, and TearDown's own shutdown stays harmless.
    shutdownKeyboard();
    initKeyboard();
    createKeyLatchTable();
    openRenderArea(0, 0, 0, 160, 160);
    setKeyboardMode(2);

    // The counter gives each test in the program its own folder: config0, config1, and so on. The
    // result of mkdir is not checked.
    static int world = 0;
    configFolder = tempPath("config" + std::to_string(world++));
    mkdir(configFolder.c_str(), 0755);
    // gameStateStart runs first, and the assignments after it override what it set. Each test then
    // gets the fresh folder, no play time, no weapons and default-built records.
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
    // The sleep observer is dropped before anything else is torn down, so a test's observer is not
    // called while the sound engine and window go away.
    clock_on_fake_sleep(nullptr);
    shutdownKeyboard();
    snd_reset_for_tests();
    pack_close(PACK_ANY);
    window_shutdown();
    clock_use_real();
}

void GameWorld::press(int64_t scanCode)
{
    // The key goes to window 0 as a raw hardware key. hardwareKeyOf turns the scan code back into
    // one.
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

// ASSERT_EQ returns only from this helper. On the first frame that does not report Running, the
// caller goes on unless it checks HasFatalFailure.
void GameWorld::frames(int n)
{
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(gameFrame(), FrameResult::Running);
}

void GameWorld::framesFor(int64_t ms)
{
    // The loop ends only because each game frame moves the fake clock on. At about 6 ms a frame,
    // ms = 20 runs four frames: 6, 12 and 18 are below 20, and 24 stops it.
    int64_t until = clockMs() + ms;
    while (clockMs() < until)
        ASSERT_EQ(gameFrame(), FrameResult::Running);
}

void GameWorld::soundPlaysFor(int64_t ms)
{
    // The mix is rendered and thrown away; only the device's position moves. For example, 500 ms
    // at 22050 Hz renders 11025 frames.
    renderMix(ms * soundRate / 1000);
}

void GameWorld::escape()
{
    press(KEY_ESCAPE);
    FrameResult result = FrameResult::Running;
    // Frames run until the first result other than Running, for at most four frames, and that
    // result must be Escaped.
    for (int i = 0; i < 4 && result == FrameResult::Running; ++i)
        result = gameFrame();
    ASSERT_EQ(result, FrameResult::Escaped);
    release(KEY_ESCAPE);
}

void GameWorld::expectTheFirstKill(int64_t killsBefore)
{
    EXPECT_EQ(Enemy.dead, 1);
    EXPECT_EQ(Enemy.level, 2);
    EXPECT_EQ(kills, killsBefore + 1);
    EXPECT_GE(money, 5);
    EXPECT_LE(money, 10);
    EXPECT_FALSE(sound_is_playing(Enemy.loopSound));
    EXPECT_TRUE(sound_is_playing(Enemy.deathSound));
}

std::string GameWorld::lastSpoken() const
{
    // A readable placeholder keeps a failed comparison's message meaningful when nothing has been
    // spoken.
    return speechHistory.empty() ? std::string("<nothing>") : speechHistory.back();
}

// Far enough ahead that nothing comes by itself during a test.
constexpr int64_t HELD_BACK_MS = 100000000;

void GameInPlay::SetUp()
{
    GameWorld::SetUp();
    startGame();
    // Both spawn timers are pushed far past the fake clock, so no enemy or item arrives unless a
    // test places one.
    enemySpawnTimer = clockMs() + HELD_BACK_MS;
    itemSpawnTimer = clockMs() + HELD_BACK_MS;
}

void GameInPlay::enemyStandsAt(int64_t x, int64_t health)
{
    Enemy.dead = 0;
    Enemy.x = x;
    Enemy.health = health;
    // With lastMove and lastAttack in the future, the enemy neither moves nor strikes.
    // letEnemyWalk brings lastMove back to the present.
    Enemy.lastMove = clockMs() + HELD_BACK_MS;
    Enemy.lastAttack = clockMs() + HELD_BACK_MS;
}

void GameInPlay::letEnemyWalk()
{
    Enemy.lastMove = clockMs();
}

void GameInPlay::itemLiesAt(int64_t x)
{
    Item.taken = 0;
    Item.x = x;
    sound_play(Item.loopSound);
}

GameInPlay::Placement GameInPlay::placementOf(const GameSound &s)
{
    SndSoundInfo info{};
    EXPECT_TRUE(snd_inspect(s.handle, info)) << s.name;
    return {info.pan, info.volume};
}

int64_t GameInPlay::frequencyOf(const GameSound &s)
{
    SndSoundInfo info{};
    EXPECT_TRUE(snd_inspect(s.handle, info)) << s.name;
    return info.frequency;
}
