#include "structs/game_state.h"

#include "runtime/clock.h"

// Every scalar gets its start value from gameStateStart, at start-up.

PlayerRecord Player;
EnemyRecord Enemy;
CopterRecord Copter;
ItemRecord Item;
std::vector<WeaponRecord> Weapon(1);

int64_t kills;
int64_t maxpos;
int64_t jumptime;
int64_t walkDelay;
int64_t itemSpawnTime;
int64_t enemySpawnTime;
int64_t gameStartTime;
int64_t currentWeapon;
int64_t playtime;
int64_t playtimeBase;
int64_t playtimeTick;
int64_t saveTimer;
int64_t runs;
int64_t exitCode;
std::string version;
int64_t titleNumber1;
int64_t titleNumber2;
std::string windowTitle;
std::string configDir;

int64_t money;
int64_t airWalkDelay;
float stepDelay;
int64_t moveTimer;
int64_t jumping;
int64_t jumpStart;
int64_t itemSpawnTimer;
int64_t enemySpawnTimer;
float ambVolume;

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
    playtimeBase = now;
    playtimeTick = now;
    saveTimer = now;
    exitCode = 0;
    version = "1.1.1";
    titleNumber1 = 488;
    titleNumber2 = 125;
    steps.assign(6, GameSound{});
    pains.assign(6, GameSound{});
}
