// Items and the 29 power-ups: when an item appears, who takes it and when, every power-up's line and effect with
// the draws that choose them, the floors, and what lasts beyond a game; on a fake clock with seeded draws.
#include "brix/game.h"
#include "brix/items.h"
#include "brix/speech.h"
#include "key/scan_codes.h"
#include "runtime/clock.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A seed whose first draw of a power-up is the given one (the draws after it follow from the same seed).
uint64_t seedDrawing(int64_t row, uint64_t after = 0)
{
    for (uint64_t seed = after;; ++seed) {
        random_seed(seed);
        if (randomBetween(1, 29) == row)
            return seed;
    }
}

// A seed whose first draw of an item's square is x.
uint64_t seedPlacingItemAt(int64_t x)
{
    for (uint64_t seed = 0;; ++seed) {
        random_seed(seed);
        if (randomBetween(0, maxpos) == x)
            return seed;
    }
}

class ItemTest : public GameInPlay {
protected:
    // The power-up of that row, with the draws of the given seed after it.
    void grant(int64_t row, uint64_t after = 0)
    {
        random_seed(seedDrawing(row, after));
        applyPowerUp();
    }
};

TEST_F(ItemTest, AnItemAppearsWhenItsTimeHasComeOnARandomSquare)
{
    Player.x = 0.5f;   // on no square an item can lie on, and the grounded copter off the board: nothing takes it
    Copter.x = -5;
    std::set<int64_t> squares;
    for (int round = 0; round < 40; ++round) {
        itemSpawnTimer = clockMs();
        int64_t due = itemSpawnTimer + itemSpawnTime;
        clock_advance(itemSpawnTime - 30);
        while (clockMs() < due - 7) {
            frames(1);
            ASSERT_EQ(Item.taken, 1) << "before its time";
        }
        while (clockMs() < due)
            frames(1);
        frames(1);
        ASSERT_EQ(Item.taken, 0) << "at its time";
        EXPECT_GE(itemSpawnTimer, due);
        EXPECT_TRUE(sound_is_playing(Item.loopSound));
        ASSERT_GE(Item.x, 0);
        ASSERT_LE(Item.x, maxpos);
        squares.insert(Item.x);
        Item.taken = 1;   // gone again, for the next round
        sound_stop(Item.loopSound);
    }
    EXPECT_GE(squares.size(), 15u);
}

TEST_F(ItemTest, ItsLoopIsHeardFromWhereItLies)
{
    Player.x = 10;
    random_seed(seedPlacingItemAt(13));
    itemSpawnTimer = clockMs() - itemSpawnTime;
    frames(1);
    ASSERT_EQ(Item.taken, 0);
    ASSERT_EQ(Item.x, 13);
    EXPECT_EQ(placementOf(Item.loopSound).pan, 36);
    EXPECT_DOUBLE_EQ(placementOf(Item.loopSound).volume, 88);
}

TEST_F(ItemTest, WalkingOntoTheItemTakesIt)
{
    Player.x = 4;
    itemLiesAt(5);
    frames(1);
    EXPECT_EQ(Item.taken, 0);
    moveTimer = clockMs() - 1000;
    press(KEY_RIGHT);
    int64_t stepFrame = clockMs();
    frames(1);
    release(KEY_RIGHT);
    EXPECT_EQ(Player.x, 5.0f);
    EXPECT_EQ(Item.taken, 1) << "taken in the frame of the step";
    EXPECT_EQ(itemSpawnTimer, stepFrame);
    EXPECT_FALSE(sound_is_playing(Item.loopSound));
    EXPECT_TRUE(sound_is_playing(Item.getSound));
    EXPECT_EQ(speechHistory.size(), 1u);   // the power-up's line
}

TEST_F(ItemTest, AJumpCarriesThePlayerOverTheItem)
{
    Player.x = 4;
    itemLiesAt(5);
    tap(KEY_UP);
    moveTimer = clockMs() - 1000;
    press(KEY_RIGHT);
    framesFor(200);   // two steps in the air, at 0 and 150 ms: over square 5 to square 6
    release(KEY_RIGHT);
    frames(1);
    ASSERT_EQ(Player.x, 6.0f);
    while (jumping)
        frames(1);
    frames(3);
    EXPECT_EQ(Item.taken, 0);
    EXPECT_TRUE(sound_is_playing(Item.loopSound));
}

TEST_F(ItemTest, ALandingOnTheItemTakesItInTheNextFrame)
{
    Player.x = 4;
    itemLiesAt(5);
    tap(KEY_UP);
    moveTimer = clockMs() - 1000;
    tap(KEY_RIGHT);
    ASSERT_EQ(Player.x, 5.0f);
    frames(3);
    EXPECT_EQ(Item.taken, 0) << "not in the air";
    while (jumping)
        frames(1);
    EXPECT_EQ(Item.taken, 0) << "not in the frame of the landing";
    frames(1);
    EXPECT_EQ(Item.taken, 1);
}

TEST_F(ItemTest, AnItemAppearingUnderThePlayerIsTakenAtOnceUnlessThePlayerIsInTheAir)
{
    for (bool inTheAir : {false, true}) {
        SCOPED_TRACE(inTheAir);
        Item.taken = 1;
        jumping = 0;
        frames(1);
        if (inTheAir) {
            tap(KEY_UP);
            ASSERT_EQ(jumping, 1);
        }
        Player.x = 7;
        random_seed(seedPlacingItemAt(7));
        itemSpawnTimer = clockMs() - itemSpawnTime;
        frames(1);
        ASSERT_EQ(Item.x, 7);
        EXPECT_EQ(Item.taken, inTheAir ? 0 : 1);
        while (jumping)
            frames(1);
    }
}

// ---- the power-ups ----

// Where a power-up's effect goes.
enum Field {
    HEALTH, WEAPON_RANGE, WEAPON_DAMAGE, GUN_AMMO, WALK_DELAY, ENEMY_SPEED, ITEM_SPAWN_TIME, COPTER_SPEED,
    COPTER_DAMAGE, COPTER_RANGE, COPTER_SHOOT_INTERVAL, PLAYER_X, ENEMY_X, MONEY, TASER_AMMO, TASER_POWER,
    ENEMY_SPAWN_TIME
};

// One row of the table, from the values a new game starts with (the enemy on the board at square 20, the player
// at 0). A weapon row draws the weapon (1 to 6) after the row, a gun-or-machine-gun row draws 1 (gun) or 2 after
// it; then the amount from low to high comes, if the row draws one. A fixed change has low == high and no draw.
struct PowerUpCase {
    const char *name;
    int64_t row;
    const char *line;         // after the weapon's name for a weapon row; the gun's line for a gun row
    const char *otherLine;    // the machine gun's line for a gun row
    Field field;
    bool drawsAmount;
    int64_t low, high;        // the change (or, for a teleport, the new square)
};

const PowerUpCase powerUps[] = {
    {"health_boost", 1, "Health boost!", nullptr, HEALTH, true, 15, 55},
    {"super_health_boost", 2, "Super Health boost!", nullptr, HEALTH, true, 45, 85},
    {"gun_ammo", 3, "Gun ammo!", "Machine Gun ammo!", GUN_AMMO, true, 5, 15},
    {"range_upgrade", 4, " range upgrade!", nullptr, WEAPON_RANGE, true, 2, 4},
    {"ammo_pack", 5, "Gun ammo pack!", "Machine Gun ammo pack!", GUN_AMMO, true, 15, 25},
    {"super_ammo_pack", 6, "Gun super ammo pack!", "Machine Gun super ammo pack!", GUN_AMMO, true, 25, 50},
    {"speed_increase", 7, "Speed increase!", nullptr, WALK_DELAY, false, -20, -20},
    {"damage_upgrade", 8, " damage upgrade!", nullptr, WEAPON_DAMAGE, true, 1, 15},
    {"enemy_hyper_pill", 9, "Enemy hyper pill!", nullptr, ENEMY_SPEED, false, -20, -20},
    {"enemy_super_hyper_pill", 10, "Enemy super hyper pill!", nullptr, ENEMY_SPEED, false, -40, -40},
    {"enemy_rage_pill", 11, "Enemy rage pill!", nullptr, ENEMY_SPEED, false, -100, -100},
    {"item_spawns_faster", 12, "Item spawns faster", nullptr, ITEM_SPAWN_TIME, false, -500, -500},
    {"speed_super_increase", 13, "Speed super increase!", nullptr, WALK_DELAY, false, -20, -20},
    {"item_spawns_way_faster", 14, "Item spawns way faster", nullptr, ITEM_SPAWN_TIME, false, -1000, -1000},
    {"damage_super_upgrade", 15, " damage super upgrade!", nullptr, WEAPON_DAMAGE, true, 15, 35},
    {"copter_speed_upgrade", 16, "Copter speed upgrade!", nullptr, COPTER_SPEED, false, -10, -10},
    {"copter_damage_upgrade", 17, "Copter damage upgrade!", nullptr, COPTER_DAMAGE, true, 12, 24},
    {"copter_range_upgrade", 18, "Copter range upgrade!", nullptr, COPTER_RANGE, true, 1, 4},
    {"copter_shoot_speed_upgrade", 19, "Copter shoot speed upgrade!", nullptr, COPTER_SHOOT_INTERVAL, false, -10,
     -10},
    {"copter_range_super_upgrade", 20, "Copter range super upgrade!", nullptr, COPTER_RANGE, true, 5, 9},
    {"copter_speed_super_upgrade", 21, "Copter speed super upgrade!", nullptr, COPTER_SPEED, false, -20, -20},
    {"player_random_teleport", 22, "Player random teleport!", nullptr, PLAYER_X, true, 0, 40},
    {"enemy_random_teleport", 23, "Enemy random teleport!", nullptr, ENEMY_X, true, 0, 40},
    {"super_damage_super_upgrade", 24, " super damage super upgrade!", nullptr, WEAPON_DAMAGE, true, 35, 55},
    {"money_pack", 25, "Money pack!", nullptr, MONEY, true, 20, 75},
    {"taser_charges", 26, "Taser charges!", nullptr, TASER_AMMO, true, 1, 5},
    {"taser_power", 27, "Taser power!", nullptr, TASER_POWER, false, 100, 100},
    {"enemy_spawns_faster", 28, "Enemy spawns faster", nullptr, ENEMY_SPAWN_TIME, false, -500, -500},
    {"enemy_spawns_much_faster", 29, "Enemy spawns much faster", nullptr, ENEMY_SPAWN_TIME, false, -1000, -1000},
};

// Every value a power-up may change, as one list: a power-up must change exactly the one it names.
std::map<std::string, double> everyValue()
{
    std::map<std::string, double> v{
        {"health", Player.health}, {"player x", Player.x}, {"walkDelay", double(walkDelay)},
        {"enemy speed", double(Enemy.speed)}, {"enemy x", double(Enemy.x)}, {"enemy health", double(Enemy.health)},
        {"itemSpawnTime", double(itemSpawnTime)}, {"enemySpawnTime", double(enemySpawnTime)},
        {"copter speed", double(Copter.speed)}, {"copter damage", double(Copter.damage)},
        {"copter range", double(Copter.range)}, {"copter shootInterval", double(Copter.shootInterval)},
        {"copter x", double(Copter.x)}, {"money", double(money)}, {"maxpos", double(maxpos)},
        {"jumptime", double(jumptime)}, {"item x", double(Item.x)}, {"item taken", double(Item.taken)},
        {"copter off", double(Copter.off)}, {"enemy dead", double(Enemy.dead)},
        {"currentWeapon", double(currentWeapon)}};
    for (size_t slot = 1; slot < Weapon.size(); ++slot) {
        const WeaponRecord &w = Weapon[slot];
        std::string n = "weapon " + std::to_string(slot) + " ";
        v[n + "damage"] = double(w.damage);
        v[n + "range"] = double(w.range);
        v[n + "ammo"] = double(w.ammo);
        v[n + "power"] = double(w.power);
        v[n + "push"] = double(w.pushAmount);
        v[n + "fireInterval"] = double(w.fireInterval);
    }
    return v;
}

std::string keyOf(Field field, int64_t slot)
{
    std::string weapon = "weapon " + std::to_string(slot) + " ";
    switch (field) {
    case HEALTH: return "health";
    case WEAPON_RANGE: return weapon + "range";
    case WEAPON_DAMAGE: return weapon + "damage";
    case GUN_AMMO: return weapon + "ammo";
    case WALK_DELAY: return "walkDelay";
    case ENEMY_SPEED: return "enemy speed";
    case ITEM_SPAWN_TIME: return "itemSpawnTime";
    case COPTER_SPEED: return "copter speed";
    case COPTER_DAMAGE: return "copter damage";
    case COPTER_RANGE: return "copter range";
    case COPTER_SHOOT_INTERVAL: return "copter shootInterval";
    case PLAYER_X: return "player x";
    case ENEMY_X: return "enemy x";
    case MONEY: return "money";
    case TASER_AMMO: return "weapon 6 ammo";
    case TASER_POWER: return "weapon 6 power";
    case ENEMY_SPAWN_TIME: return "enemySpawnTime";
    }
    return "";
}

class PowerUpTest : public ItemTest, public ::testing::WithParamInterface<PowerUpCase> {};

// For several seeds that draw the row, the draws after it are replayed here in their order (the weapon or the
// gun, then the amount): the line and the one value changed must follow from them exactly.
TEST_P(PowerUpTest, ItsLineAndItsEffectFollowFromTheDraws)
{
    const PowerUpCase &c = GetParam();
    const bool weaponRow = c.line[0] == ' ';
    const bool gunRow = c.otherLine != nullptr;
    const bool teleport = c.field == PLAYER_X || c.field == ENEMY_X;
    // The values a new game starts with, the enemy on the board.
    enemyStandsAt(20);
    const PlayerRecord player = Player;
    const EnemyRecord enemy = Enemy;
    const CopterRecord copter = Copter;
    const std::vector<WeaponRecord> weapons = Weapon;
    const int64_t startWalkDelay = walkDelay, startItemSpawnTime = itemSpawnTime,
                  startEnemySpawnTime = enemySpawnTime, startMoney = money;
    std::set<std::string> lines;
    std::set<int64_t> amounts;
    uint64_t seed = 0;
    for (int sample = 0; sample < 60; ++sample, ++seed) {
        Player = player;
        Enemy = enemy;
        Copter = copter;
        Weapon = weapons;
        walkDelay = startWalkDelay;
        itemSpawnTime = startItemSpawnTime;
        enemySpawnTime = startEnemySpawnTime;
        money = startMoney;
        seed = seedDrawing(c.row, seed);
        random_seed(seed);
        randomBetween(1, 29);
        int64_t slot = 0;
        if (weaponRow)
            slot = randomBetween(1, 6);
        if (gunRow)
            slot = randomBetween(1, 2) == 1 ? 3 : 4;
        int64_t amount = c.drawsAmount ? randomBetween(c.low, c.high) : c.low;
        amounts.insert(amount);

        std::map<std::string, double> before = everyValue();
        size_t said = speechHistory.size();
        random_seed(seed);
        applyPowerUp();
        std::map<std::string, double> after = everyValue();

        SCOPED_TRACE("seed " + std::to_string(seed));
        std::string line = weaponRow ? Weapon[size_t(slot)].name + c.line : slot == 4 ? c.otherLine : c.line;
        ASSERT_EQ(speechHistory.size(), said + 1);
        EXPECT_EQ(lastSpoken(), line);
        lines.insert(lastSpoken());
        std::string changed = keyOf(c.field, slot);
        double expected = teleport ? double(amount) : before[changed] + double(amount);
        EXPECT_EQ(after[changed], expected) << changed;
        before[changed] = expected;
        EXPECT_EQ(after, before) << "only " << changed << " changes";
    }
    if (weaponRow) {
        EXPECT_EQ(lines.size(), 6u) << "every weapon is drawn";
    }
    if (gunRow) {
        EXPECT_EQ(lines.size(), 2u) << "the gun and the machine gun are both drawn";
    }
    if (c.drawsAmount && c.high - c.low <= 10) {
        EXPECT_EQ(*amounts.begin(), c.low);
        EXPECT_EQ(*amounts.rbegin(), c.high);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerUpTest, ::testing::ValuesIn(powerUps),
                         [](const auto &info) { return std::string(info.param.name); });

// The draw is 1 to 29: every row comes up, and nothing else is ever said.
TEST_F(ItemTest, TheDrawReachesEveryRowAndNoOther)
{
    std::set<std::string> known;
    for (const PowerUpCase &c : powerUps) {
        if (c.line[0] == ' ') {
            for (size_t slot = 1; slot <= 6; ++slot)
                known.insert(Weapon[slot].name + c.line);
        } else {
            known.insert(c.line);
            if (c.otherLine)
                known.insert(c.otherLine);
        }
    }
    known.insert("Enemy random tele... Aww, I can't give you that, he's dead.");
    std::set<std::string> heard;
    random_seed(99);
    for (int i = 0; i < 3000; ++i) {
        Enemy.dead = i % 2;
        size_t said = speechHistory.size();
        applyPowerUp();
        ASSERT_EQ(speechHistory.size(), said + 1) << "one line per power-up";
        ASSERT_TRUE(known.count(lastSpoken())) << lastSpoken();
        heard.insert(lastSpoken());
    }
    EXPECT_EQ(heard.size(), known.size());
}

// A row whose condition fails changes nothing but is announced all the same.
struct FloorCase {
    const char *name;
    int64_t row;
    std::function<int64_t &()> value;
    int64_t from, to;
};

int64_t &enemySpeed() { return Enemy.speed; }
int64_t &copterSpeed() { return Copter.speed; }
int64_t &copterShootInterval() { return Copter.shootInterval; }
int64_t &walkingPace() { return walkDelay; }
int64_t &itemSpawnInterval() { return itemSpawnTime; }
int64_t &enemySpawnInterval() { return enemySpawnTime; }

const FloorCase floors[] = {
    {"speed_increase_above_120", 7, walkingPace, 130, 110},
    {"speed_increase_not_at_120", 7, walkingPace, 120, 120},
    {"speed_increase_not_at_110", 7, walkingPace, 110, 110},
    {"speed_super_increase_above_100", 13, walkingPace, 110, 90},
    {"speed_super_increase_not_at_90", 13, walkingPace, 90, 90},
    {"hyper_pill_at_40", 9, enemySpeed, 40, 20},
    {"hyper_pill_not_below_40", 9, enemySpeed, 39, 39},
    {"super_hyper_pill_at_80", 10, enemySpeed, 80, 40},
    {"super_hyper_pill_raised_to_20", 10, enemySpeed, 50, 20},
    {"super_hyper_pill_at_40", 10, enemySpeed, 40, 20},
    {"super_hyper_pill_not_below_40", 10, enemySpeed, 39, 39},
    {"rage_pill_above_200", 11, enemySpeed, 201, 101},
    {"rage_pill_not_at_200", 11, enemySpeed, 200, 200},
    {"item_spawns_faster_above_500", 12, itemSpawnInterval, 501, 1},
    {"item_spawns_faster_not_at_500", 12, itemSpawnInterval, 500, 500},
    {"item_spawns_way_faster_above_1500", 14, itemSpawnInterval, 1501, 501},
    {"item_spawns_way_faster_not_at_1500", 14, itemSpawnInterval, 1500, 1500},
    {"copter_speed_at_110", 16, copterSpeed, 110, 100},
    {"copter_speed_not_below_110", 16, copterSpeed, 100, 100},
    {"copter_super_speed_at_130", 21, copterSpeed, 130, 110},
    {"copter_super_speed_held_at_110_from_120", 21, copterSpeed, 120, 110},
    {"copter_super_speed_held_at_110", 21, copterSpeed, 110, 110},
    {"copter_super_speed_not_below_110", 21, copterSpeed, 100, 100},
    {"copter_shoot_speed_above_30", 19, copterShootInterval, 40, 30},
    {"copter_shoot_speed_not_at_30", 19, copterShootInterval, 30, 30},
    {"enemy_spawns_faster_above_500", 28, enemySpawnInterval, 501, 1},
    {"enemy_spawns_faster_not_at_500", 28, enemySpawnInterval, 500, 500},
    {"enemy_spawns_much_faster_above_2000", 29, enemySpawnInterval, 2001, 1001},
    {"enemy_spawns_much_faster_not_at_2000", 29, enemySpawnInterval, 2000, 2000},
};

class FloorTest : public ItemTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(FloorTest, ItStopsAtItsFloor)
{
    const FloorCase &c = GetParam();
    c.value() = c.from;
    grant(c.row);
    EXPECT_EQ(c.value(), c.to);
    EXPECT_EQ(speechHistory.size(), 1u);
    const PowerUpCase &row = powerUps[c.row - 1];
    ASSERT_EQ(row.row, c.row);
    EXPECT_EQ(lastSpoken(), row.line);
}

INSTANTIATE_TEST_SUITE_P(Floors, FloorTest, ::testing::ValuesIn(floors),
                         [](const auto &info) { return std::string(info.param.name); });

// From its start value, walking speeds up in steps of 20 ms: to 110 by the one power-up, on to 90 by the other.
TEST_F(ItemTest, WalkingSpeedsUpTo110AndThenTo90AndNoFurther)
{
    ASSERT_EQ(walkDelay, 250);
    std::vector<int64_t> seen;
    for (int i = 0; i < 10; ++i) {
        grant(7, uint64_t(i) * 1000);
        seen.push_back(walkDelay);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{230, 210, 190, 170, 150, 130, 110, 110, 110, 110}));
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        grant(13, uint64_t(i) * 1000);
        seen.push_back(walkDelay);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{90, 90, 90}));
    // ... so a step in the air comes every frame.
    frames(1);
    EXPECT_EQ(airWalkDelay, -10);
}

TEST_F(ItemTest, TheCopterSpeedsUpTo110AndShootsEvery30msAtMost)
{
    for (int i = 0; i < 20; ++i)
        grant(21, uint64_t(i) * 1000);
    EXPECT_EQ(Copter.speed, 110);
    for (int i = 0; i < 20; ++i)
        grant(19, uint64_t(i) * 1000);
    EXPECT_EQ(Copter.shootInterval, 30);
}

TEST_F(ItemTest, TheEnemyCannotBeTeleportedWhileItIsAway)
{
    ASSERT_EQ(Enemy.dead, 1);
    Enemy.x = 17;
    grant(23);
    EXPECT_EQ(lastSpoken(), "Enemy random tele... Aww, I can't give you that, he's dead.");
    EXPECT_EQ(Enemy.x, 17);
    EXPECT_EQ(Enemy.dead, 1);
}

TEST_F(ItemTest, HealthMayRiseAbove100)
{
    grant(2);
    EXPECT_GE(Player.health, 145.0f);
    tap(KEY_H);
    EXPECT_EQ(lastSpoken(), std::to_string(int64_t(Player.health)) + " HP");
}

// Walking speed and the spawn times are the run's; the weapons, the copter's values and the money start afresh.
TEST_F(ItemTest, WhatLastsBeyondTheGame)
{
    for (int64_t row : {7, 12, 28, 17, 25, 26})
        grant(row);
    ASSERT_EQ(walkDelay, 230);
    escape();
    startGame();
    EXPECT_EQ(walkDelay, 230);
    EXPECT_EQ(itemSpawnTime, 9500);
    EXPECT_EQ(enemySpawnTime, 9500);
    EXPECT_EQ(Copter.damage, 5);
    EXPECT_EQ(money, 0);
    EXPECT_EQ(Weapon[6].ammo, 5);
}

// The copter takes items too (its own tests show where); the pick-up is the same.
TEST_F(ItemTest, TakingAnItemSoundsAndStartsTheWaitForTheNext)
{
    itemLiesAt(30);
    clock_advance(1234);
    takeItem();
    EXPECT_EQ(Item.taken, 1);
    EXPECT_EQ(itemSpawnTimer, clockMs());
    EXPECT_FALSE(sound_is_playing(Item.loopSound));
    EXPECT_TRUE(sound_is_playing(Item.getSound));
    EXPECT_EQ(speechHistory.size(), 1u);
}

} // namespace
