// The copter: launching and grounding it, its patrol from end to end, the chase with its engine pitch, its shots
// and its kill, the item it takes flying or grounded, and the Y report; on a fake clock with seeded draws.
#include "brix/copter.h"
#include "brix/game.h"
#include "brix/speech.h"
#include "key/scan_codes.h"
#include "runtime/clock.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class CopterTest : public GameInPlay {
protected:
    void launch()
    {
        ASSERT_EQ(Copter.off, 1);
        tap(KEY_7);
        ASSERT_EQ(Copter.off, 0);
    }
    // Runs frames until the copter has moved once more; the time since its last move.
    int64_t untilNextMove()
    {
        int64_t from = Copter.lastMove;
        for (int i = 0; i < 2000 && Copter.lastMove == from; ++i)
            frames(1);
        EXPECT_NE(Copter.lastMove, from) << "the copter never moved";
        return Copter.lastMove - from;
    }
};

TEST_F(CopterTest, SevenLaunchesItAboveThePlayerAndGroundsIt)
{
    Player.x = 12;
    Copter.x = 30;   // where it last landed
    launch();
    EXPECT_EQ(Copter.x, 12);
    EXPECT_TRUE(sound_is_playing(Copter.onSound));
    EXPECT_TRUE(sound_is_playing(Copter.loopSound));
    tap(KEY_7);
    EXPECT_EQ(Copter.off, 1);
    EXPECT_FALSE(sound_is_playing(Copter.loopSound));
    EXPECT_TRUE(sound_is_playing(Copter.offSound));
    int64_t grounded = Copter.x;
    framesFor(1000);
    EXPECT_EQ(Copter.x, grounded) << "a grounded copter stays where it is";
}

// Its engine is heard from the player's square from the first instant, not from where it last flew.
TEST_F(CopterTest, ARelaunchedCopterIsHeardFromThePlayersSquareAtOnce)
{
    Player.x = 0;
    launch();
    sound_place(Copter.loopSound, 0, 0, 9, 0);   // it flew nine squares to the right
    tap(KEY_7);
    ASSERT_EQ(placementOf(Copter.loopSound).pan, 100);
    Player.x = 20;
    launch();
    EXPECT_EQ(placementOf(Copter.loopSound).pan, 0);
    EXPECT_DOUBLE_EQ(placementOf(Copter.loopSound).volume, 100);
}

TEST_F(CopterTest, InPatrolItMovesEvery400msAndTurnsAtBothEnds)
{
    Player.x = float(maxpos);
    launch();
    ASSERT_EQ(Copter.x, maxpos);
    EXPECT_GE(untilNextMove(), 400);
    EXPECT_EQ(Copter.x, maxpos - 1) << "from maxpos the next move is back";
    EXPECT_EQ(Copter.direction, 0);
    int64_t took = untilNextMove();
    EXPECT_GE(took, 400);
    EXPECT_LE(took, 400 + 6);
    EXPECT_EQ(Copter.x, maxpos - 2);
    EXPECT_EQ(Copter.moveDelay, 400);

    Copter.x = 0;
    untilNextMove();
    EXPECT_EQ(Copter.x, 1) << "from 0 the next move is forward";
    EXPECT_EQ(Copter.direction, 1);
    untilNextMove();
    EXPECT_EQ(Copter.x, 2);
}

TEST_F(CopterTest, ItChasesTheEnemyAndComesBackToPatrolWhenTheEnemyIsGone)
{
    Player.x = 0;
    launch();
    enemyStandsAt(10);
    untilNextMove();
    EXPECT_EQ(Copter.x, 1);
    EXPECT_EQ(Copter.moveDelay, 300);
    int64_t took = untilNextMove();
    EXPECT_GE(took, 300);
    EXPECT_LE(took, 300 + 6);
    EXPECT_EQ(Copter.x, 2);

    Copter.x = 15;   // it flies towards the enemy from either side, and stays over it
    untilNextMove();
    EXPECT_EQ(Copter.x, 14);
    Copter.x = 10;
    untilNextMove();
    EXPECT_EQ(Copter.x, 10);

    Enemy.dead = 1;
    untilNextMove();
    EXPECT_EQ(Copter.moveDelay, 400);
    EXPECT_EQ(Copter.x, 11);
}

// An item is chased only from level 100 on; below it the copter patrols past the item.
TEST_F(CopterTest, ItChasesTheItemOnlyOnceTheEnemyHasReachedLevel100)
{
    Player.x = 0;
    launch();
    Copter.x = 20;
    Copter.direction = 1;
    itemLiesAt(10);
    Enemy.level = 99;
    untilNextMove();
    EXPECT_EQ(Copter.x, 21);
    Enemy.level = 100;
    untilNextMove();
    EXPECT_EQ(Copter.x, 20);
    EXPECT_EQ(Copter.moveDelay, 300);
}

// (400 - speed) * 20 + 56000 Hz in a chase, the engine's own 44100 Hz in patrol.
struct PitchCase {
    const char *name;
    int64_t speed, chaseHz, chaseIntervalMs;
};

class ChasePitchTest : public CopterTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(ChasePitchTest, TheEngineRisesAtTheFirstMoveOfAChaseAndFallsAtTheFirstMoveOfAPatrol)
{
    const PitchCase &c = GetParam();
    Player.x = 0;
    launch();
    Copter.speed = c.speed;
    int64_t loaded = frequencyOf(Copter.loopSound);
    untilNextMove();
    EXPECT_EQ(frequencyOf(Copter.loopSound), loaded) << "patrol from the start: no change";

    enemyStandsAt(30);
    if (c.chaseIntervalMs > 6) {   // the next frame is too early for a move
        frames(1);
        EXPECT_EQ(frequencyOf(Copter.loopSound), loaded) << "not before the first chase move";
    }
    untilNextMove();
    EXPECT_EQ(frequencyOf(Copter.loopSound), c.chaseHz);
    int64_t took = untilNextMove();
    EXPECT_GE(took, c.chaseIntervalMs);
    EXPECT_LE(took, c.chaseIntervalMs + 6);

    // Set once per change of mode: a later chase move leaves the engine alone.
    sound_set_frequency(Copter.loopSound, 12345);
    untilNextMove();
    EXPECT_EQ(frequencyOf(Copter.loopSound), 12345);

    Enemy.dead = 1;
    frames(1);
    untilNextMove();
    EXPECT_EQ(frequencyOf(Copter.loopSound), 44100);
    sound_set_frequency(Copter.loopSound, 12345);
    untilNextMove();
    EXPECT_EQ(frequencyOf(Copter.loopSound), 12345);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ChasePitchTest,
    ::testing::Values(PitchCase{"start_value_400", 400, 56000, 300}, PitchCase{"fastest_110", 110, 61800, 10}),
    [](const auto &info) { return std::string(info.param.name); });

// The engine is loaded afresh for every game at its own (patrol) pitch: a chase in the next game raises it again.
TEST_F(CopterTest, AChaseInTheNextGameRaisesTheFreshEngine)
{
    Player.x = 0;
    launch();
    enemyStandsAt(30);
    untilNextMove();
    ASSERT_EQ(frequencyOf(Copter.loopSound), 56000);
    escape();
    startGame();
    enemySpawnTimer = clockMs() + 1000000;
    frames(1);
    launch();
    enemyStandsAt(30);
    untilNextMove();
    EXPECT_EQ(frequencyOf(Copter.loopSound), 56000);
}

// Shots every 120 ms at an enemy within 2 squares: the gun heard at the copter, the blow at the enemy.
struct ShotCase {
    const char *name;
    int64_t copterX, enemyX;
    bool hits;
};

class CopterShotTest : public CopterTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(CopterShotTest, ItShootsEvery120msWithinItsRange)
{
    const ShotCase &c = GetParam();
    Player.x = 0;
    launch();
    enemyStandsAt(c.enemyX);
    Copter.x = c.copterX;
    Copter.lastMove = clockMs() + 1000000;   // hovering where it is
    Copter.lastShot = clockMs();
    sound_stop(Copter.gunSound);
    sound_stop(Enemy.hitSound);
    std::vector<int64_t> shotTimes;
    int64_t lastShot = Copter.lastShot;
    int64_t until = clockMs() + 1000;
    while (clockMs() < until) {
        frames(1);
        if (Copter.lastShot != lastShot)
            shotTimes.push_back(lastShot = Copter.lastShot);
    }
    ASSERT_GE(shotTimes.size(), 7u);
    EXPECT_LE(shotTimes.size(), 8u);
    for (size_t i = 1; i < shotTimes.size(); ++i) {
        EXPECT_GE(shotTimes[i] - shotTimes[i - 1], 120);
        EXPECT_LE(shotTimes[i] - shotTimes[i - 1], 120 + 6);
    }
    if (c.hits) {
        EXPECT_EQ(Enemy.health, 1000 - 5 * int64_t(shotTimes.size()));
        EXPECT_TRUE(sound_is_playing(Copter.gunSound));
        EXPECT_EQ(placementOf(Copter.gunSound).pan, 12 * c.copterX);
        EXPECT_TRUE(sound_is_playing(Enemy.hitSound));
        EXPECT_EQ(placementOf(Enemy.hitSound).pan, 12 * c.enemyX);
    } else {
        EXPECT_EQ(Enemy.health, 1000);
        EXPECT_FALSE(sound_is_playing(Copter.gunSound)) << "a shot with nothing in range is silent";
        EXPECT_FALSE(sound_is_playing(Enemy.hitSound));
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, CopterShotTest,
    ::testing::Values(ShotCase{"over_the_enemy", 5, 5, true}, ShotCase{"two_before", 3, 5, true},
                      ShotCase{"two_beyond", 7, 5, true}, ShotCase{"three_before", 2, 5, false},
                      ShotCase{"three_beyond", 8, 5, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A shot needs the enemy on the board: one that falls due while it is away is spent silently.
TEST_F(CopterTest, NoShotAtAnEnemyThatIsAway)
{
    Player.x = 0;
    launch();
    enemyStandsAt(5, 30);
    Enemy.dead = 1;
    Copter.x = 5;
    copterShoot();
    EXPECT_EQ(Enemy.health, 30);
    EXPECT_FALSE(sound_is_playing(Copter.gunSound));
    EXPECT_FALSE(sound_is_playing(Enemy.hitSound));
}

// The enemy's update comes before the copter's in a frame: the copter's kill is seen in the next frame.
TEST_F(CopterTest, TheCoptersKillIsSeenInTheNextFrame)
{
    Player.x = 0;
    launch();
    enemyStandsAt(6, 5);
    sound_play(Enemy.loopSound);
    Copter.x = 6;
    Copter.lastMove = clockMs() + 1000000;
    Copter.lastShot = clockMs() - Copter.shootInterval;
    int64_t killsBefore = kills;
    frames(1);
    EXPECT_EQ(Enemy.health, 0);
    EXPECT_EQ(Enemy.dead, 0);
    frames(1);
    expectTheFirstKill(killsBefore);
}

TEST_F(CopterTest, ItTakesAnItemOnItsSquareFlyingOrGrounded)
{
    for (bool flying : {true, false}) {
        SCOPED_TRACE(flying);
        Player.x = 3;
        if (flying)
            launch();
        Copter.x = 25;
        Copter.lastMove = clockMs() + 1000000;
        size_t said = speechHistory.size();
        itemLiesAt(25);
        // The item came a moment ago, as the item step places one: its wait was started then, and only the take
        // in this frame starts the wait again (the fixture's far-off time would pass whatever the copter did).
        const int64_t cameAt = clockMs() - 1;
        itemSpawnTimer = cameAt;
        sound_stop(Item.getSound);
        frames(1);
        EXPECT_EQ(Item.taken, 1);
        EXPECT_GT(itemSpawnTimer, cameAt) << "the wait for the next item starts";
        EXPECT_FALSE(sound_is_playing(Item.loopSound));
        EXPECT_TRUE(sound_is_playing(Item.getSound));
        EXPECT_EQ(speechHistory.size(), said + 1) << "the power-up's line";
        if (flying)
            tap(KEY_7);
    }
}

// Before the first enemy, with no item about, a launched copter patrols; once the enemy comes it flies to it and
// shoots it from within two squares.
TEST_F(CopterTest, ItPatrolsUntilTheEnemyComesThenFliesToItAndShoots)
{
    Player.x = 0;
    launch();
    untilNextMove();
    untilNextMove();
    EXPECT_EQ(Copter.x, 2);
    EXPECT_EQ(Copter.moveDelay, 400);
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        random_seed(seed);
        Enemy.dead = 1;
        Enemy.health = 30;
        enemySpawnTimer = clockMs() - enemySpawnTime;
        frames(1);
        ASSERT_EQ(Enemy.dead, 0);
        int64_t health = Enemy.health;
        for (int i = 0; i < 4000 && Enemy.health == health; ++i)
            frames(1);
        ASSERT_EQ(Enemy.health, health - 5) << "no shot within 24 s";
        EXPECT_LE(std::abs(Copter.x - Enemy.x), 2);
    }
}

struct CopterReportCase {
    const char *name;
    bool chase;
    const char *spoken;
};

class CopterReportTest : public CopterTest, public ::testing::WithParamInterface<CopterReportCase> {};

TEST_P(CopterReportTest, YSaysItsDamageSpeedAndRange)
{
    Player.x = 0;
    launch();
    if (GetParam().chase)
        enemyStandsAt(30);
    frames(1);
    tap(KEY_Y);
    EXPECT_EQ(lastSpoken(), GetParam().spoken);
}

INSTANTIATE_TEST_SUITE_P(Modes, CopterReportTest,
    ::testing::Values(CopterReportCase{"patrol", false, "Copter damage: 5. Copter speed: 400. copter range: 2."},
                      CopterReportCase{"chase", true, "Copter damage: 5. Copter speed: 300. copter range: 2."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
