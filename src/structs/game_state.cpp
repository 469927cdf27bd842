// The game's records and globals, their start values at start-up and what a new game puts back.
#include "structs/game_state.h"

#include "runtime/clock.h"
#include "structs/weapons.h"

PlayerRecord Player;
EnemyRecord Enemy;
CopterRecord Copter;
ItemRecord Item;
std::vector<WeaponRecord> Weapon;   // start-up makes its empty slot 0 (clearWeapons)

int64_t exitCode;
std::string version;
int64_t titleNumber1;
int64_t titleNumber2;
std::string windowTitle;
std::string configDir;
int64_t runs;
int64_t playtime;
int64_t playtimeBase;
int64_t playtimeTick;
int64_t saveTimer;
int64_t kills;
int64_t gameStartTime;
int64_t maxpos;
int64_t jumptime;
int64_t walkDelay;
int64_t itemSpawnTime;
int64_t enemySpawnTime;
int64_t enemySpawnTimer;
int64_t currentWeapon;
float ambVolume;
int64_t masterVolume;
int64_t moveTimer;
int64_t jumping;
int64_t jumpStart;

int64_t paused;
int64_t pauseStart;

int64_t airWalkDelay;
float stepDelay;

int64_t money;
int64_t itemSpawnTimer;

GameSound playerDeathSound, jumpSound, landSound, wallSound, ambience;
std::vector<GameSound> steps;
std::vector<GameSound> pains;

void gameStateStart()
{
    int64_t now = clockMs();
    money = 0;
    kills = 0;
    maxpos = 40;
    jumptime = 800;
    walkDelay = 250;
    airWalkDelay = 0;
    stepDelay = 35.0f;
    moveTimer = now;
    jumping = 0;
    jumpStart = 0;
    currentWeapon = 0;
    itemSpawnTime = 10000;
    itemSpawnTimer = now;
    enemySpawnTime = 10000;
    enemySpawnTimer = now;
    gameStartTime = now;
    ambVolume = 100.0f;
    masterVolume = 100;
    paused = 0;
    pauseStart = 0;
    playtimeBase = now;
    playtimeTick = now;
    saveTimer = now;
    exitCode = 0;
    version = CRV_VERSION;   // "1.1.1", the project's version in CMakeLists.txt
    titleNumber1 = 488;
    titleNumber2 = 125;
    steps.assign(6, GameSound{});
    pains.assign(6, GameSound{});
}

// What a new game starts from: the money, the player, the enemy, the copter's values, the item and the weapons.
// Everything else is the run's and carries over (see the groups in game_state.h).
void newGameReset()
{
    int64_t now = clockMs();
    money = 0;
    paused = 0;
    pauseStart = 0;
    Player.x = 0;
    Player.health = 100.0f;
    Enemy.level = 1;
    Enemy.health = Enemy.level * 5 + 25;
    Enemy.dead = 1;
    Enemy.speed = 500;
    Enemy.attackInterval = 1500;
    Enemy.lastAttack = now;
    Enemy.reach = 2;
    Item.taken = 1;
    itemSpawnTimer = now;
    Copter.off = 1;
    Copter.damage = 5;
    Copter.speed = 400;
    Copter.lastMove = now;
    Copter.shootInterval = 120;
    Copter.lastShot = now;
    Copter.range = 2;
    Copter.direction = 1;
    resetWeapons();
}
