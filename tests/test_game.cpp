// One game as the player plays it: keys, status reports, walking, walls, jumps, the enemy, Escape and the play
// time, on a fake clock with seeded draws.
#include "brix/death_report.h"
#include "brix/game.h"
#include "brix/key_help.h"
#include "brix/settings.h"
#include "brix/speech.h"
#include "key/scan_codes.h"
#include "progtools/text_window.h"
#include "runtime/clock.h"
#include "runtime/preferences.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "time/duration_text.h"
#include "support/game_fixture.h"
#include "support/headless.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class GameTest : public GameWorld {
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        startGame();
        enemySpawnTimer = clockMs();   // no enemy during the first 10 s unless a test wants one
    }
    bool anyPlaying(const std::vector<GameSound> &list)
    {
        for (size_t i = 1; i < list.size(); ++i)
            if (sound_is_playing(list[i]))
                return true;
        return false;
    }
    void stopAll(std::vector<GameSound> &list)
    {
        for (size_t i = 1; i < list.size(); ++i)
            sound_stop(list[i]);
    }
};

TEST_F(GameTest, StartLoadsEverySoundAndPlaysTheAmbience)
{
    EXPECT_TRUE(sound_is_playing(ambience));
    for (const GameSound *s : {&jumpSound, &landSound, &wallSound, &playerDeathSound, &Enemy.loopSound,
                               &Enemy.deathSound, &Copter.loopSound, &Item.loopSound, &Item.getSound})
        EXPECT_NE(s->handle, 0) << s->name;
    ASSERT_EQ(Weapon.size(), 7u);
    EXPECT_EQ(Weapon[4].name, "machine gun");
    EXPECT_EQ(Weapon[6].fireSound.name, "weapon5fire.ogg");
    EXPECT_EQ(Enemy.health, 30);
    EXPECT_EQ(Enemy.dead, 1);
}

struct ReportCase {
    const char *name;
    int64_t key;
    int64_t modifier;   // 0: none
    const char *spoken;
};

class ReportTest : public GameTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, KeySpeaksItsReport)
{
    const ReportCase &c = GetParam();
    if (c.modifier)
        press(c.modifier);
    tap(c.key);
    EXPECT_EQ(lastSpoken(), c.spoken);
    EXPECT_EQ(speechHistory.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReportTest,
    ::testing::Values(ReportCase{"position", KEY_C, 0, "0 of 40"}, ReportCase{"money", KEY_M, 0, "0 dollars"},
                      ReportCase{"jump_time", KEY_F4, 0, "Jump time: 800"},
                      ReportCase{"health", KEY_H, 0, "100 HP"},
                      ReportCase{"enemy_not_yet_spawned", KEY_H, KEY_LSHIFT, "The enemy is currently dead. Level 1"},
                      ReportCase{"enemy_right_shift", KEY_H, KEY_RSHIFT, "The enemy is currently dead. Level 1"},
                      ReportCase{"kills", KEY_K, 0, "0 kills"},
                      ReportCase{"enemy_speed", KEY_F1, 0, "Enemy Speed: 500"},
                      ReportCase{"enemy_spawn", KEY_F2, 0, "Enemy spawns every 10000 MS"},
                      ReportCase{"item_spawn", KEY_F3, 0, "Item spawns every 10000 MS"},
                      ReportCase{"copter", KEY_Y, 0, "Copter damage: 5. Copter speed: 0. copter range: 2."},
                      ReportCase{"play_time_under_a_second", KEY_F6, 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GameTest, TimeSurvivedCountsFromProgramStart)
{
    gameStartTime = clockMs() - 3723000;
    press(KEY_LSHIFT);
    tap(KEY_T);
    EXPECT_EQ(lastSpoken(), "1 hour, 2 minutes, 3 seconds");
}

TEST_F(GameTest, AHeldOneShotKeySpeaksOnceAndAgainAfterRelease)
{
    press(KEY_M);
    frames(20);
    EXPECT_EQ(speechHistory.size(), 1u);
    release(KEY_M);
    frames(2);
    press(KEY_M);
    frames(2);
    EXPECT_EQ(speechHistory.size(), 2u);
}

// The ambience is the only sound at the start of a game: its level in the mix is what the player hears of it.
TEST_F(GameTest, AmbienceVolumeStepsByTenWithoutLimitInTheGame)
{
    const auto ambienceLevel = [] {
        renderMix(512);   // a change of volume fades in over one mixing period
        return renderMix(2000).level(0, 0, 2000);
    };
    const double full = ambienceLevel();
    ASSERT_GT(full, 0.05);
    tap(KEY_PGUP);
    EXPECT_EQ(ambVolume, 110.0f);
    EXPECT_NEAR(ambienceLevel(), full, 1e-4);   // the engine holds 100 at the most
    tap(KEY_PGUP);   // above 100: no further step
    EXPECT_EQ(ambVolume, 110.0f);
    for (int i = 0; i < 12; ++i) {
        tap(KEY_PGDN);
        EXPECT_NEAR(ambienceLevel(), full * std::clamp(ambVolume, 0.0f, 100.0f) / 100, 1e-4) << ambVolume;
    }
    EXPECT_EQ(ambVolume, -10.0f);
}

// The loopback device moves only when a test renders it. Played well past the end of every tone, the game's looped
// sounds play on and a one-shot is over.
TEST_F(GameTest, LoopedSoundsPlayOnPastTheirEndAndOneShotsStop)
{
    enemySpawnTimer = clockMs() - enemySpawnTime;   // the enemy comes, with its loop
    frames(1);
    ASSERT_EQ(Enemy.dead, 0);
    tap(KEY_UP);
    ASSERT_TRUE(sound_is_playing(jumpSound));
    renderMix(3 * toneFrames);
    EXPECT_TRUE(sound_is_playing(ambience));
    EXPECT_TRUE(sound_is_playing(Enemy.loopSound));
    EXPECT_FALSE(sound_is_playing(jumpSound));
}

TEST_F(GameTest, HoldingRightWalksOneSquareEvery250msOnTheGround)
{
    frames(1);
    moveTimer = clockMs() - 1000;   // the last step was long ago: the first one comes at once
    press(KEY_RIGHT);
    framesFor(900);   // steps at 0, 250, 500 and 750 ms (each up to a frame late)
    release(KEY_RIGHT);
    frames(1);
    EXPECT_EQ(Player.x, 4.0f);
    EXPECT_TRUE(anyPlaying(steps));
    tap(KEY_C);
    EXPECT_EQ(lastSpoken(), "4 of 40");
}

TEST_F(GameTest, WallsStopThePlayerAtBothEnds)
{
    press(KEY_J);   // J walks left like the arrow
    framesFor(600);
    release(KEY_J);
    frames(1);
    EXPECT_EQ(Player.x, 0.0f);
    EXPECT_TRUE(sound_is_playing(wallSound));
    EXPECT_FALSE(anyPlaying(steps));

    sound_stop(wallSound);
    Player.x = float(maxpos) - 1;
    press(KEY_L);
    framesFor(600);
    release(KEY_L);
    frames(1);
    EXPECT_EQ(Player.x, float(maxpos));
    EXPECT_TRUE(sound_is_playing(wallSound));
}

TEST_F(GameTest, AJumpLastsItsTimeAndSpeedsUpSteps)
{
    frames(2);
    tap(KEY_UP);
    EXPECT_EQ(jumping, 1);
    EXPECT_TRUE(sound_is_playing(jumpSound));
    int64_t started = jumpStart;
    tap(KEY_I);   // a second jump key during the jump changes nothing
    EXPECT_EQ(jumpStart, started);

    // In the air: a step every 150 ms, silent.
    moveTimer = clockMs() - 1000;
    press(KEY_RIGHT);
    framesFor(400);   // steps at 0, 150 and 300 ms
    release(KEY_RIGHT);
    frames(1);
    EXPECT_EQ(Player.x, 3.0f);
    EXPECT_FALSE(anyPlaying(steps));

    while (clockMs() < started + 800 - 6)
        frames(1);
    EXPECT_EQ(jumping, 1);
    framesFor(12);
    EXPECT_EQ(jumping, 0);
    EXPECT_TRUE(sound_is_playing(landSound));
}

TEST_F(GameTest, EnemySpawnsWalksStrikesInReachAndDiesForPay)
{
    enemySpawnTimer = clockMs() - enemySpawnTime;   // due now
    frames(1);
    ASSERT_EQ(Enemy.dead, 0);
    EXPECT_EQ(Enemy.health, 30);
    EXPECT_TRUE(sound_is_playing(Enemy.loopSound));
    EXPECT_GE(Enemy.x, 0);
    EXPECT_LE(Enemy.x, maxpos);

    // It walks one square towards the player every 500 ms.
    Enemy.x = 10;
    Enemy.lastMove = clockMs();
    Enemy.lastAttack = clockMs();
    framesFor(1010);
    EXPECT_EQ(Enemy.x, 8);

    // Three squares away: out of reach, the blow falls due but misses.
    Enemy.x = 3;
    Enemy.lastMove = clockMs() + 100000;   // standing still
    Enemy.lastAttack = clockMs() - Enemy.attackInterval;
    frames(1);
    EXPECT_EQ(Player.health, 100.0f);
    EXPECT_FALSE(anyPlaying(pains));
    // Exactly its reach away: hit for 1 to 5 plus level / 8.
    Enemy.x = 2;
    Enemy.lastAttack = clockMs() - Enemy.attackInterval;
    frames(1);
    EXPECT_GE(Player.health, 100.0f - 5.125f);
    EXPECT_LE(Player.health, 100.0f - 1.125f);
    EXPECT_TRUE(anyPlaying(pains));

    // Its death: level, kills, pay, silence, and the wait before the next one.
    int64_t killsBefore = kills;
    Enemy.health = 0;
    frames(1);
    expectTheFirstKill(killsBefore);
    frames(10);
    EXPECT_EQ(Enemy.dead, 1);
    enemySpawnTimer = clockMs() - enemySpawnTime;
    frames(1);
    EXPECT_EQ(Enemy.health, 35);
}

TEST_F(GameTest, EnemyPaysMoreFromLevelFive)
{
    enemySpawnTimer = clockMs() - enemySpawnTime;
    frames(1);
    Enemy.level = 9;   // dies into level 10: 5 to 10 plus 2
    Enemy.health = -3;
    money = 0;
    frames(1);
    EXPECT_GE(money, 7);
    EXPECT_LE(money, 12);
}

TEST_F(GameTest, EscapeEndsTheGameAndSavesThePlayTime)
{
    framesFor(2500);   // the play time's last once-a-second count was at 2 s
    const int64_t base = playtimeBase;
    escape();
    EXPECT_EQ(playtime, clockMs() - base);   // to the moment of leaving
    EXPECT_FALSE(sound_is_playing(ambience));
    EXPECT_TRUE(preferences_wait());   // the save goes to the disk in the background
    std::ifstream in(settingsPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\xEF\xBB\xBF\r\nplaytime = " + std::to_string(playtime) + "\r\n");
    EXPECT_GE(playtime, 2000);
}

TEST_F(GameTest, PlayTimeContinuesFromTheSavedTotal)
{
    openPreferences(settingsPath());
    writePreferenceInt("playtime", 60000);
    closePreferences();
    loadSettings();
    EXPECT_EQ(playtime, 60000);
    framesFor(5100);
    EXPECT_GE(playtime, 64000);
    openPreferences(settingsPath());
    EXPECT_GE(readPreferenceInt("playtime", 0), 64000);   // saved every 5 s
    closePreferences();
}

TEST_F(GameTest, AnImpossiblePlayTimeInTheFileReadsAsTheLimitAndKeepsCounting)
{
    const int64_t limit = int64_t(1) << 62;
    struct Case {
        int64_t stored, loaded;
    };
    for (Case c : {Case{INT64_MAX, limit}, Case{limit + 5, limit}, Case{INT64_MIN, -limit}, Case{-limit, -limit}}) {
        SCOPED_TRACE(c.stored);
        openPreferences(settingsPath());
        writePreferenceInt("playtime", c.stored);
        closePreferences();
        loadSettings();
        EXPECT_EQ(playtime, c.loaded);
        framesFor(2100);   // the total moves on with the clock once a second, without wrapping round
        EXPECT_GE(playtime, c.loaded + 1000);
        EXPECT_LE(playtime, c.loaded + 2100);
    }
}

// F7 and F8 step the volume of every sound by ten within 0 to 100 and say it; the game's sounds are heard at that
// volume; the next run reads it from the settings file.
TEST_F(GameTest, MasterVolumeStepsIsHeardAndIsKeptInTheSettings)
{
    renderMix(2000);
    const double full = renderMix(2000).level(0, 0, 2000);   // the ambience alone
    ASSERT_GT(full, 0.01);
    struct Step {
        int64_t key;
        int64_t volume;
    };
    const Step steps[] = {{KEY_F8, 100}, {KEY_F7, 90}, {KEY_F7, 80}, {KEY_F7, 70}, {KEY_F8, 80}, {KEY_F7, 70}};
    for (const Step &step : steps) {
        tap(step.key);
        EXPECT_EQ(lastSpoken(), "Volume " + std::to_string(step.volume));
        EXPECT_EQ(masterVolume, step.volume);
    }
    renderMix(2000);
    EXPECT_NEAR(renderMix(2000).level(0, 0, 2000), full * 0.7, full * 0.02);
    EXPECT_EQ(ambVolume, 100.0f);   // the ambience keeps its own volume under the master one
    for (int i = 0; i < 8; ++i)
        tap(KEY_F7);
    EXPECT_EQ(lastSpoken(), "Volume 0");
    renderMix(2000);
    EXPECT_LT(renderMix(2000).level(0, 0, 2000), 1e-4);
    for (int i = 0; i < 12; ++i)
        tap(KEY_F8);
    EXPECT_EQ(lastSpoken(), "Volume 100");
    EXPECT_EQ(masterVolume, 100);
    tap(KEY_F7);
    tap(KEY_F7);
    tap(KEY_F7);
    escape();   // saves the settings

    // the next run: start-up values, then the settings file
    masterVolume = 100;
    snd_set_master_volume(100);
    loadSettings();
    EXPECT_EQ(masterVolume, 70);
    EXPECT_EQ(snd_master_volume(), 70);
}

TEST_F(GameTest, TheVolumeInTheSettingsFileIsReadWithinItsRange)
{
    struct Case {
        int64_t stored, loaded;
    };
    for (const Case c : {Case{40, 40}, Case{-20, 0}, Case{500, 100}, Case{64, 60}, Case{65, 70}, Case{0, 0}}) {
        openPreferences(settingsPath());
        writePreferenceInt("volume", c.stored);
        closePreferences();
        loadSettings();
        EXPECT_EQ(masterVolume, c.loaded) << c.stored;
        EXPECT_EQ(snd_master_volume(), double(c.loaded)) << c.stored;
        saveSettings();
        preferences_wait();
        openPreferences(settingsPath());
        EXPECT_EQ(readPreferenceInt("volume", -1), c.loaded) << c.stored;   // a volume once set is always saved
        closePreferences();
    }
}

// ---- the key help (F12) --------------------------------------------------------------------------------------

// The README's key table says what the help window says, row for row.
TEST(KeyHelp, TheReadmeKeyTableIsTheHelpText)
{
    std::ifstream in(std::string(CRV_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line) && line != "| Key | What it does |") {
    }
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(line, "|---|---|");
    while (std::getline(in, line) && line.rfind("| ", 0) == 0)
        rows.push_back(line);
    std::vector<std::string> expected;
    for (const KeyHelpLine &help : keyHelpLines())
        expected.push_back(std::string("| ") + help.keys + " | " + help.action + " |");
    EXPECT_EQ(rows, expected);
    // and the window shows the same lines, "keys: what it does"
    std::vector<std::string> shown;
    std::stringstream text(keyHelpText());
    while (std::getline(text, line))
        shown.push_back(line);
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_EQ(shown.front(), "Left or J, Right or L (hold): walk one square at a time; the end of the board is a wall");
    EXPECT_EQ(shown.back(), "Escape: leave the game (your play time is saved) and go back to the main menu");
}

struct HelpLook {
    std::string title, label, text;
    int64_t dismissKey = 0;
};
HelpLook helpLook;

// Waits (one message at a time) for the help window, looks at it and closes it with the chosen key.
void closeTheHelpWhenItIsUp(void *)
{
    if (!gadgetExists(TEXT_WINDOW_AREA)) {
        headless_post(closeTheHelpWhenItIsUp, nullptr);
        return;
    }
    helpLook.title = headless_window_title(TEXT_WINDOW);
    helpLook.label = gadgetText(TEXT_WINDOW_LABEL);
    helpLook.text = gadgetText(TEXT_WINDOW_AREA);
    headless_post_key(TEXT_WINDOW, helpLook.dismissKey);
}

TEST_F(GameTest, F12ShowsTheKeysAndTheGameGoesOn)
{
    for (int64_t dismissKey : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(dismissKey);
        helpLook = {};
        helpLook.dismissKey = dismissKey;
        headless_post(closeTheHelpWhenItIsUp, nullptr);
        tap(KEY_F12);
        EXPECT_EQ(helpLook.title, "Corvanta keys");
        EXPECT_EQ(helpLook.label, "Corvanta keys");
        EXPECT_EQ(helpLook.text, keyHelpText());
        EXPECT_FALSE(gadgetExists(TEXT_WINDOW_AREA));
        // the game goes on: its keys answer (that the help's own Escape never reaches the game is checked end to
        // end, where the keys come from the window system)
        EXPECT_EQ(gameFrame(), FrameResult::Running);
        tap(KEY_M);
        EXPECT_EQ(lastSpoken(), "0 dollars");
        EXPECT_TRUE(sound_is_playing(ambience));
    }
}

// ---- pause (P) -------------------------------------------------------------------------------------------------

using PauseTest = GameInPlay;

// Whatever was under way when the player paused goes on with the time it had left, however long the pause.
TEST_F(PauseTest, EveryTimerGoesOnWithTheTimeItHadLeft)
{
    constexpr int64_t MACHINE_GUN = 4;
    int64_t ammo = 0;
    float x = 0;
    int64_t copterX = 0;
    struct Case {
        const char *name;
        std::function<int64_t()> start;     // starts it; returns when its interval began
        std::function<bool()> happened;     // the thing it waits for came
        int64_t interval;                   // ms from the start to the thing
        int64_t before;                     // ms played before the pause
        int64_t keyHeld;                    // held through the pause, let go afterwards
    };
    const Case cases[] = {
        {"the landing of a jump", [&] { tap(KEY_UP); return jumpStart; }, [] { return jumping == 0; },
         jumptime, 300, 0},
        {"the next machine-gun round",
         [&] {
             tap(KEY_1 + MACHINE_GUN - 1);
             press(KEY_SPACE);
             frames(2);
             ammo = Weapon[MACHINE_GUN].ammo;
             return Weapon[MACHINE_GUN].lastFire;
         },
         [&] { return Weapon[MACHINE_GUN].ammo < ammo; }, Weapon[MACHINE_GUN].fireInterval, 40, KEY_SPACE},
        {"the next step while Right is held",
         [&] {
             press(KEY_RIGHT);
             frames(2);
             x = Player.x;
             return moveTimer;
         },
         [&] { return Player.x > x; }, 250, 100, KEY_RIGHT},
        {"the enemy's next blow",
         [&] {
             enemyStandsAt(0);
             Enemy.lastAttack = clockMs();
             return Enemy.lastAttack;
         },
         [] { return Player.health < 100; }, 1500, 500, 0},
        {"the enemy's return",
         [] {
             Enemy.dead = 1;
             enemySpawnTimer = clockMs();
             return enemySpawnTimer;
         },
         [] { return Enemy.dead == 0; }, enemySpawnTime, 4000, 0},
        {"the next item",
         [] {
             itemSpawnTimer = clockMs();
             return itemSpawnTimer;
         },
         [] { return Item.taken == 0 || sound_is_playing(Item.getSound); }, itemSpawnTime, 6000, 0},
        {"the copter's next move",
         [&] {
             tap(KEY_7);
             copterX = Copter.x;
             while (Copter.x == copterX)
                 frames(1);
             copterX = Copter.x;
             return Copter.lastMove;
         },
         [&] { return Copter.x != copterX; }, 400, 150, 0},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {   // a fresh game for each
            TearDown();
            SetUp();
        }
        first = false;
        const int64_t began = c.start();
        framesFor(c.before);
        ASSERT_FALSE(c.happened());
        tap(KEY_P);
        EXPECT_EQ(lastSpoken(), "Paused");
        const int64_t pausedAt = pauseStart;
        framesFor(30000);
        EXPECT_FALSE(c.happened()) << "while paused";
        tap(KEY_P);
        EXPECT_EQ(lastSpoken(), "Resumed");
        const int64_t resumedAt = clockMs();
        while (!c.happened() && clockMs() < resumedAt + 2 * c.interval)
            frames(1);
        const int64_t left = c.interval - (pausedAt - began);
        EXPECT_NEAR(double(clockMs() - resumedAt), double(left), 20);
        if (c.keyHeld)
            release(c.keyHeld);
    }
}

// The sounds hold still with the game; keys other than P and Escape wait; the play time and the time survived
// count only the time played, and nothing is saved while the game is paused.
TEST_F(PauseTest, SoundsHoldThePlayTimeStopsAndNothingIsSaved)
{
    itemLiesAt(10);
    framesFor(2100);
    const int64_t playedBefore = playtime;
    EXPECT_GE(playedBefore, 2000);
    tap(KEY_P);
    const int64_t survivedBefore = clockMs() - gameStartTime;
    for (const GameSound *s : {&ambience, &Item.loopSound})
        EXPECT_EQ(snd_status(s->handle), 2) << s->name;
    tap(KEY_M);
    EXPECT_EQ(lastSpoken(), "Paused");   // no answer while paused
    // a mark in the settings file: a save would overwrite it
    openPreferences(settingsPath());
    writePreferenceInt("playtime", -7);
    closePreferences();
    framesFor(20000);
    EXPECT_EQ(playtime, playedBefore);
    openPreferences(settingsPath());
    EXPECT_EQ(readPreferenceInt("playtime", 0), -7);
    closePreferences();
    tap(KEY_P);
    for (const GameSound *s : {&ambience, &Item.loopSound})
        EXPECT_EQ(snd_status(s->handle), 1) << s->name;
    // the death report and Shift+T leave the pause out
    EXPECT_NEAR(double(clockMs() - gameStartTime), double(survivedBefore), 20);
    EXPECT_NE(deathReportText().find("You lasted For " + durationText(double(clockMs() - gameStartTime))),
              std::string::npos);
    framesFor(5100);   // a save comes within 5 s of play
    EXPECT_GE(playtime, playedBefore + 4000);
    EXPECT_LE(playtime, playedBefore + 5200);
    ASSERT_TRUE(preferences_wait());
    openPreferences(settingsPath());
    EXPECT_GE(readPreferenceInt("playtime", 0), playedBefore + 2000);
    closePreferences();
}

// A close request ends a paused game as it ends a running one.
TEST_F(PauseTest, ACloseRequestEndsAPausedGame)
{
    tap(KEY_P);
    ASSERT_EQ(paused, 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_post_close(0);
            for (int frame = 0; frame < 3; ++frame)
                gameFrame();
            std::exit(3);   // the paused game went on
        },
        ::testing::ExitedWithCode(0), "");
}

// Escape leaves a paused game; the play time saved counts up to the pause.
TEST_F(PauseTest, EscapeLeavesAPausedGame)
{
    framesFor(1500);
    const int64_t base = playtimeBase;
    tap(KEY_P);
    const int64_t playedToThePause = pauseStart - base;
    framesFor(3000);
    escape();
    EXPECT_EQ(playtime, playedToThePause);
    EXPECT_EQ(paused, 0);
    EXPECT_FALSE(sound_is_playing(ambience));
}

TEST_F(GameTest, KeysInTheBackgroundAreNotRead)
{
    // M is held when the player switches away and let go in the other window.
    press(KEY_M);
    frames(1);
    ASSERT_EQ(speechHistory.size(), 1u);
    // Escape goes down just as the window goes to the background: the game's window has it, but no frame read it
    // while the window was in front, and none may read it while it is behind. (Behind another message, the
    // frame's fetch takes that one, the next frame's start the Escape, and the fetch after it the switch.)
    headless_post([](void *) {}, nullptr);
    press(KEY_ESCAPE);
    headless_post_activation(0, false);
    release(KEY_M);
    frames(5);
    EXPECT_EQ(speechHistory.size(), 1u);
    headless_post_activation(0, true);
    frames(3);
    // M never showed its release, but the keys start afresh back in front: the first press counts.
    tap(KEY_M);
    EXPECT_EQ(speechHistory.size(), 2u);
    tap(KEY_M);
    EXPECT_EQ(speechHistory.size(), 3u);
}

// Alt+F4 arrives as a burst of messages (the window manager's grab moves the focus, then its close request), and
// the close request may come right behind any number of other messages: the game ends within two frames whatever
// the fetch it comes out of.
class CloseRequestTest : public GameTest, public ::testing::WithParamInterface<int> {};

TEST_P(CloseRequestTest, ACloseRequestEndsTheGameBehindAnyNumberOfMessages)
{
    const int before = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int i = 0; i < before; ++i)
                headless_post([](void *) {}, nullptr);
            headless_post_close(0);
            for (int frame = 0; frame < 2 + before; ++frame)
                gameFrame();
            std::exit(3);   // the game went on: the close request was lost
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(MessagesBefore, CloseRequestTest, ::testing::Values(0, 1, 2, 3));

bool deathSoundHeard = false;

TEST_F(GameTest, DeathEndsTheGame)
{
    Player.health = 0.5f;
    enemySpawnTimer = clockMs() - enemySpawnTime;
    frames(1);
    Enemy.x = 0;
    Enemy.lastAttack = clockMs() - Enemy.attackInterval;
    // The enemy's blow kills: the death sound plays on while the game waits for it, then the statistics show
    // until the player dismisses them.
    deathSoundHeard = false;
    clock_on_fake_sleep([](int64_t ms) {
        if (!deathSoundHeard)
            headless_post_key(100, VK_RETURN);
        deathSoundHeard = deathSoundHeard || sound_is_playing(playerDeathSound);
        soundPlaysFor(ms);
    });
    EXPECT_EQ(gameFrame(), FrameResult::Died);
    EXPECT_TRUE(deathSoundHeard);
}

// Leaving a game in mid-air: the jump is the run's and is not reset, but the next game must not begin with the
// landing of a jump from the game before.
TEST_F(GameTest, ANewGameDoesNotBeginWithTheLandingOfTheLastGamesJump)
{
    frames(2);
    tap(KEY_UP);
    ASSERT_EQ(jumping, 1);
    escape();
    clock_advance(2000);   // the main menu, then "start game"
    startGame();
    frames(3);
    EXPECT_FALSE(sound_is_playing(landSound));
    EXPECT_EQ(jumping, 0);
    tap(KEY_UP);   // and the player can jump at once
    EXPECT_EQ(jumping, 1);
    EXPECT_TRUE(sound_is_playing(jumpSound));
}

} // namespace
