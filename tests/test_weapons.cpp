// The six weapons in the fight: wielding, the information keys, one-shot and automatic fire with their rounds, the
// reach of each weapon, pushes, the taser's power, the sounds of a blow and the kill, on a fake clock with seeded
// draws.
#include "brix/combat.h"
#include "brix/game.h"
#include "brix/speech.h"
#include "key/scan_codes.h"
#include "runtime/clock.h"
#include "runtime/sound_engine.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int64_t FISTS = 1, GUN = 3, MACHINE_GUN = 4, PUSHER = 5, TASER = 6;

std::vector<std::string> failedSounds;   // what the sound failure handler of a test was given

class WeaponTest : public GameInPlay {
protected:
    void wieldByKey(int64_t slot) { tap(KEY_1 + slot - 1); }
    // One press of Space; the machine gun's interval has passed by then, so every weapon fires.
    void shootOnce()
    {
        clock_advance(100);
        tap(KEY_SPACE);
    }
    void stopHitSounds()
    {
        for (WeaponRecord &w : Weapon)
            for (GameSound &s : w.hitSounds)
                sound_stop(s);
        sound_stop(Enemy.hitSound);
        sound_stop(Enemy.pushSound);
    }
    bool anyHitSoundOf(int64_t slot)
    {
        const std::vector<GameSound> &hits = Weapon[size_t(slot)].hitSounds;
        return sound_is_playing(hits[1]) || sound_is_playing(hits[2]);
    }
};

TEST_F(WeaponTest, EachNumberKeySaysItsWeaponAndDrawsIt)
{
    const char *names[] = {"fists", "knife", "gun", "machine gun", "pusher", "taser"};
    for (int64_t slot = 1; slot <= 6; ++slot) {
        SCOPED_TRACE(slot);
        wieldByKey(slot);
        EXPECT_EQ(currentWeapon, slot);
        EXPECT_EQ(lastSpoken(), names[slot - 1]);
        const GameSound &draw = Weapon[size_t(slot)].drawSound;
        EXPECT_EQ(draw.name, "weapon" + std::to_string(slot - 1) + "draw.ogg");
        EXPECT_TRUE(sound_is_playing(draw));
    }
    EXPECT_EQ(speechHistory.size(), 6u);
}

TEST_F(WeaponTest, TheWeaponInHandSaysNothingAndSevenIsNoWeapon)
{
    wieldByKey(FISTS);
    ASSERT_EQ(speechHistory.size(), 1u);
    sound_stop(Weapon[FISTS].drawSound);
    wieldByKey(FISTS);
    EXPECT_EQ(speechHistory.size(), 1u);
    EXPECT_FALSE(sound_is_playing(Weapon[FISTS].drawSound));

    tap(KEY_7);   // the copter's key
    EXPECT_EQ(currentWeapon, FISTS);
    EXPECT_EQ(Copter.off, 0);
}

struct InfoCase {
    const char *name;
    int64_t key;
    const char *spoken;
};

class WeaponInfoTest : public WeaponTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(WeaponInfoTest, KeySpeaksTheWeaponsLine)
{
    tap(GetParam().key);
    EXPECT_EQ(lastSpoken(), GetParam().spoken);
    EXPECT_EQ(speechHistory.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, WeaponInfoTest,
    ::testing::Values(InfoCase{"fists", KEY_Q, "fists damage: 5 HP. Range: 3 squares."},
                      InfoCase{"knife", KEY_W, "knife damage: 6 HP. Range: 5 squares."},
                      InfoCase{"gun", KEY_E, "gun damage: 8 HP. Range: 10 squares."},
                      InfoCase{"machine_gun", KEY_R, "machine gun damage: 6 HP. Range: 12 squares."},
                      InfoCase{"pusher_with_its_push", KEY_T,
                               "pusher damage: 2 HP. Range: 8 squares. Push amount: 8 squares."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WeaponTest, TheInformationFollowsTheWeaponsValues)
{
    Weapon[GUN].damage = 23;
    Weapon[GUN].range = 14;
    tap(KEY_E);
    EXPECT_EQ(lastSpoken(), "gun damage: 23 HP. Range: 14 squares.");
}

// Each weapon reaches exactly its range on either side of the player, and fires and counts its round either way.
struct ReachCase {
    const char *name;
    int64_t slot, damage, range, ammo;
};

class ReachTest : public WeaponTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachTest, HitsAtItsRangeAndMissesOneSquareBeyond)
{
    const ReachCase &c = GetParam();
    wieldByKey(c.slot);
    Player.x = 20;
    struct Shot {
        int64_t enemyX;
        bool hits;
    };
    const Shot shots[] = {{20 + c.range, true}, {20 - c.range, true}, {21 + c.range, false}, {19 - c.range, false}};
    int64_t fired = 0;
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.enemyX);
        enemyStandsAt(shot.enemyX);
        sound_stop(Weapon[size_t(c.slot)].fireSound);
        shootOnce();
        ++fired;
        EXPECT_TRUE(sound_is_playing(Weapon[size_t(c.slot)].fireSound));
        EXPECT_EQ(Enemy.health, shot.hits ? 1000 - c.damage : 1000);
        EXPECT_EQ(Weapon[size_t(c.slot)].ammo, c.ammo == -1 ? -1 : c.ammo - fired);
    }
}

INSTANTIATE_TEST_SUITE_P(Weapons, ReachTest,
    ::testing::Values(ReachCase{"fists", 1, 5, 3, -1}, ReachCase{"knife", 2, 6, 5, -1},
                      ReachCase{"gun", 3, 8, 10, 200}, ReachCase{"machine_gun", 4, 6, 12, 100},
                      ReachCase{"pusher", 5, 2, 8, -1}, ReachCase{"taser", 6, 4, 10, 5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WeaponTest, NothingIsHitWhileTheEnemyIsAway)
{
    wieldByKey(GUN);
    enemyStandsAt(0, 30);
    Enemy.dead = 1;
    shootOnce();
    EXPECT_EQ(Enemy.health, 30);
    EXPECT_EQ(Weapon[GUN].ammo, 199);
}

TEST_F(WeaponTest, TheEmptyHandCannotFire)
{
    ASSERT_EQ(currentWeapon, 0);
    enemyStandsAt(0, 30);
    shootOnce();
    press(KEY_SPACE);
    framesFor(300);
    EXPECT_EQ(Enemy.health, 30);
}

TEST_F(WeaponTest, TheGunFiresOncePerPressOfSpace)
{
    wieldByKey(GUN);
    press(KEY_SPACE);
    framesFor(1000);
    EXPECT_EQ(Weapon[GUN].ammo, 199);
    release(KEY_SPACE);
    frames(1);
    press(KEY_SPACE);
    frames(1);
    EXPECT_EQ(Weapon[GUN].ammo, 198);
}

// Shots come at the first frame on or after each 100 ms while Space is held.
TEST_F(WeaponTest, TheMachineGunFiresEvery100msWhileSpaceIsHeld)
{
    wieldByKey(MACHINE_GUN);
    clock_advance(100);
    press(KEY_SPACE);
    std::vector<int64_t> shotTimes;
    int64_t ammo = Weapon[MACHINE_GUN].ammo;
    int64_t until = clockMs() + 1000;
    while (clockMs() < until) {
        int64_t before = clockMs();
        frames(1);
        if (Weapon[MACHINE_GUN].ammo != ammo) {
            EXPECT_EQ(Weapon[MACHINE_GUN].ammo, ammo - 1);
            ammo = Weapon[MACHINE_GUN].ammo;
            shotTimes.push_back(before);
        }
    }
    ASSERT_GE(shotTimes.size(), 9u);
    EXPECT_LE(shotTimes.size(), 10u);
    for (size_t i = 1; i < shotTimes.size(); ++i) {
        EXPECT_GE(shotTimes[i] - shotTimes[i - 1], 100) << i;
        EXPECT_LE(shotTimes[i] - shotTimes[i - 1], 100 + 10) << i;   // at most a frame late
    }
    release(KEY_SPACE);
    frames(1);
    int64_t left = Weapon[MACHINE_GUN].ammo;
    framesFor(300);
    EXPECT_EQ(Weapon[MACHINE_GUN].ammo, left);   // not while Space is up
}

TEST_F(WeaponTest, TheMachineGunStopsWhenItsRoundsAreGone)
{
    wieldByKey(MACHINE_GUN);
    Weapon[MACHINE_GUN].ammo = 3;
    enemyStandsAt(5);
    clock_advance(100);
    press(KEY_SPACE);
    framesFor(1000);
    EXPECT_EQ(Weapon[MACHINE_GUN].ammo, 0);
    EXPECT_EQ(Enemy.health, 1000 - 3 * 6);
    sound_stop(Weapon[MACHINE_GUN].fireSound);
    framesFor(500);
    EXPECT_FALSE(sound_is_playing(Weapon[MACHINE_GUN].fireSound));
    EXPECT_EQ(Weapon[MACHINE_GUN].ammo, 0);
    release(KEY_SPACE);
    frames(1);
    tap(KEY_A);
    EXPECT_EQ(lastSpoken(), "0");
}

TEST_F(WeaponTest, ASpeaksTheRoundsLeftOfWeaponsThatHaveThem)
{
    wieldByKey(GUN);
    tap(KEY_A);
    EXPECT_EQ(lastSpoken(), "200");
    shootOnce();
    tap(KEY_A);
    EXPECT_EQ(lastSpoken(), "199");
    wieldByKey(FISTS);
    size_t said = speechHistory.size();
    tap(KEY_A);
    EXPECT_EQ(speechHistory.size(), said);   // the fists have no rounds to count
}

// Away from the player, and to the maxpos side from the player's own square; off the board if the push is strong.
struct PushCase {
    const char *name;
    float playerX;
    int64_t enemyX, slot, pushedTo;
};

class PushTest : public WeaponTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, TheEnemyIsKnockedAwayFromThePlayer)
{
    const PushCase &c = GetParam();
    wieldByKey(c.slot);
    Player.x = c.playerX;
    enemyStandsAt(c.enemyX);
    shootOnce();
    EXPECT_EQ(Enemy.x, c.pushedTo);
}

INSTANTIATE_TEST_SUITE_P(Pushes, PushTest,
    ::testing::Values(PushCase{"enemy_to_the_right", 10, 12, PUSHER, 20},
                      PushCase{"enemy_to_the_left", 10, 8, PUSHER, 0},
                      PushCase{"same_square_towards_maxpos", 10, 10, PUSHER, 18},
                      PushCase{"off_the_far_end", 38, 40, PUSHER, 48},
                      PushCase{"off_square_0", 3, 1, PUSHER, -7},
                      PushCase{"taser_to_the_left", 20, 12, TASER, 7},
                      PushCase{"fists_do_not_push", 10, 12, FISTS, 12}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WeaponTest, AnEnemyPushedOffTheBoardWalksBack)
{
    wieldByKey(PUSHER);
    Player.x = 38;
    enemyStandsAt(40);
    shootOnce();
    ASSERT_EQ(Enemy.x, 48);
    letEnemyWalk();
    framesFor(510);
    EXPECT_EQ(Enemy.x, 47);
    framesFor(500);
    EXPECT_EQ(Enemy.x, 46);
}

TEST_F(WeaponTest, TheTaserPushesSlowsTheEnemyForGoodAndRunsOutOfCharges)
{
    wieldByKey(TASER);
    Player.x = 0;
    for (int64_t charge = 1; charge <= 5; ++charge) {
        SCOPED_TRACE(charge);
        enemyStandsAt(3);
        shootOnce();
        EXPECT_EQ(Enemy.x, 8);
        EXPECT_EQ(Enemy.speed, 500 + 100 * charge);
        EXPECT_EQ(Weapon[TASER].ammo, 5 - charge);
    }
    enemyStandsAt(3);
    sound_stop(Weapon[TASER].fireSound);
    shootOnce();
    EXPECT_EQ(Enemy.x, 3);
    EXPECT_EQ(Enemy.health, 1000);
    EXPECT_EQ(Enemy.speed, 1000);
    EXPECT_FALSE(sound_is_playing(Weapon[TASER].fireSound));
    EXPECT_EQ(Weapon[TASER].ammo, 0);
}

// The press that spends a weapon's last round is let go while the weapon is empty: the next weapon's first press
// of Space still fires (it was lost, as the key's release went unseen).
TEST_F(WeaponTest, EmptyingAWeaponLosesNoPressOfTheNext)
{
    for (int64_t slot : {GUN, MACHINE_GUN, TASER}) {
        SCOPED_TRACE(slot);
        wieldByKey(slot);
        Weapon[size_t(slot)].ammo = 1;
        enemyStandsAt(1, 1000);
        shootOnce();
        ASSERT_EQ(Weapon[size_t(slot)].ammo, 0);
        wieldByKey(FISTS);
        enemyStandsAt(0, 1000);
        shootOnce();
        EXPECT_EQ(Enemy.health, 1000 - Weapon[FISTS].damage);
    }
}

// A blow is heard where the enemy is after it: one of the weapon's two hit sounds and the enemy's cry, a grunt
// for a plain blow, the push sound for a push.
struct BlowCase {
    const char *name;
    int64_t slot, enemyX;
    bool pushed;
    int64_t pan;
    double volume;
};

class BlowSoundTest : public WeaponTest, public ::testing::WithParamInterface<BlowCase> {};

TEST_P(BlowSoundTest, TheBlowIsHeardWhereTheEnemyEndsUp)
{
    const BlowCase &c = GetParam();
    wieldByKey(c.slot);
    Player.x = 10;
    enemyStandsAt(c.enemyX);
    stopHitSounds();
    shootOnce();
    EXPECT_TRUE(anyHitSoundOf(c.slot));
    const GameSound &cry = c.pushed ? Enemy.pushSound : Enemy.hitSound;
    EXPECT_TRUE(sound_is_playing(cry));
    EXPECT_FALSE(sound_is_playing(c.pushed ? Enemy.hitSound : Enemy.pushSound));
    EXPECT_EQ(placementOf(cry).pan, c.pan);
    EXPECT_DOUBLE_EQ(placementOf(cry).volume, c.volume);
    const std::vector<GameSound> &hits = Weapon[size_t(c.slot)].hitSounds;
    const GameSound &hit = sound_is_playing(hits[1]) ? hits[1] : hits[2];
    EXPECT_EQ(placementOf(hit).pan, c.pan);
    EXPECT_DOUBLE_EQ(placementOf(hit).volume, c.volume);
}

INSTANTIATE_TEST_SUITE_P(Blows, BlowSoundTest,
    ::testing::Values(BlowCase{"fists_three_to_the_right", FISTS, 13, false, 36, 88},
                      BlowCase{"gun_nine_to_the_left", GUN, 1, false, -100, 64},
                      BlowCase{"pusher_from_two_to_ten", PUSHER, 12, true, 100, 60},
                      BlowCase{"taser_from_one_to_six_left", TASER, 9, true, -72, 76}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WeaponTest, BothHitSoundsOfAWeaponAreHeard)
{
    wieldByKey(FISTS);
    bool heard[3] = {false, false, false};
    for (int i = 0; i < 30; ++i) {
        enemyStandsAt(1);
        stopHitSounds();
        shootOnce();
        for (size_t k = 1; k <= 2; ++k)
            heard[k] |= sound_is_playing(Weapon[FISTS].hitSounds[k]) != 0;
    }
    EXPECT_TRUE(heard[1]);
    EXPECT_TRUE(heard[2]);
}

// The enemy's own update comes after the keys in a frame: a killing blow is seen in the frame of the shot.
TEST_F(WeaponTest, AKillingBlowKillsTheEnemyInTheSameFrame)
{
    wieldByKey(FISTS);
    enemyStandsAt(2, 5);
    sound_play(Enemy.loopSound);
    int64_t killsBefore = kills;
    press(KEY_SPACE);
    frames(1);
    EXPECT_EQ(Enemy.health, 0);
    expectTheFirstKill(killsBefore);
    release(KEY_SPACE);
    frames(1);
    tap(KEY_K);
    EXPECT_EQ(lastSpoken(), std::to_string(killsBefore + 1) + " kills");
}

TEST_F(WeaponTest, ANewGameGivesBackTheWeaponsStartValuesAndKeepsTheOneInHand)
{
    wieldByKey(GUN);
    shootOnce();
    Weapon[GUN].damage = 40;
    Weapon[MACHINE_GUN].ammo = 3;
    escape();
    startGame();
    ASSERT_EQ(Weapon.size(), 7u);
    EXPECT_EQ(Weapon[GUN].ammo, 200);
    EXPECT_EQ(Weapon[GUN].damage, 8);
    EXPECT_EQ(Weapon[MACHINE_GUN].ammo, 100);
    EXPECT_EQ(currentWeapon, GUN);
    frames(2);
    tap(KEY_A);
    EXPECT_EQ(lastSpoken(), "200");
}

// No key reaches the empty slot 0 or a slot past the last; asked for one, the game says and plays nothing (the
// empty slot's draw sound would end the program as a sound that cannot be played).
TEST_F(WeaponTest, NoSlotOutsideTheSixIsWieldedOrDescribed)
{
    failedSounds.clear();
    sound_on_failure([](const GameSound &s) { failedSounds.push_back(s.name.empty() ? "<empty>" : s.name); });
    wieldByKey(GUN);
    size_t said = speechHistory.size();
    for (int64_t slot : {0, 7, -1}) {
        wield(slot);
        weaponInfo(slot);
    }
    sound_on_failure(nullptr);
    EXPECT_EQ(speechHistory.size(), said);
    EXPECT_EQ(currentWeapon, GUN);
    EXPECT_TRUE(failedSounds.empty());
}

// A sound that cannot be played behaves as every game sound does: the fire sound, played as it is, goes to the
// handler that tells the player and ends the program; a placed hit sound is simply not heard.
TEST_F(WeaponTest, AWeaponSoundThatCannotBePlayedGoesWhereEveryOtherGoes)
{
    failedSounds.clear();
    sound_on_failure([](const GameSound &s) { failedSounds.push_back(s.name); });
    wieldByKey(FISTS);
    snd_free(Weapon[FISTS].fireSound.handle);
    snd_free(Weapon[FISTS].hitSounds[1].handle);
    snd_free(Weapon[FISTS].hitSounds[2].handle);
    enemyStandsAt(1);
    shootOnce();
    sound_on_failure(nullptr);
    EXPECT_EQ(failedSounds, std::vector<std::string>{"weapon0fire.ogg"});
    EXPECT_EQ(Enemy.health, 1000 - 5);
}

} // namespace
