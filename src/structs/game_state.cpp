#include "structs/game_state.h"

#include "runtime/clock.h"

PlayerRecord Player;
EnemyRecord Enemy;
CopterRecord Copter;
ItemRecord Item;
std::vector<WeaponRecord> Weapon(1);

int64_t kills = 0;
int64_t maxpos = 40;
int64_t jumptime = 800;
int64_t walkDelay = 250;
int64_t itemSpawnTime = 10000;
int64_t enemySpawnTime = 10000;
int64_t gameStartTime = 0;
int64_t currentWeapon = 0;
int64_t playtime = 0;
int64_t playtimeBase = 0;
int64_t playtimeTick = 0;
int64_t saveTimer = 0;
int64_t runs = 0;
int64_t exitCode = 0;
std::string version = "1.1.1";
int64_t titleNumber1 = 488;
int64_t titleNumber2 = 125;
std::string windowTitle;
std::string configDir;

int64_t money = 0;
int64_t airWalkDelay = 0;
float stepDelay = 35.0f;
int64_t moveTimer = 0;
int64_t jumping = 0;
int64_t jumpStart = 0;
int64_t itemSpawnTimer = 0;
int64_t enemySpawnTimer = 0;
float ambVolume = 100.0f;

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
