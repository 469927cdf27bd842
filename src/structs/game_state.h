// structs/game_state.h — every record and global of the game, declared once and defined in game_state.cpp.
// Start-up gives them their start values (gameStateStart); a new game (newGameReset) sets only what it names,
// so everything else carries over from one game to the next within a run. The groups below say who sets what.
// Times are readings of the millisecond clock (64-bit: exact over any length of session); durations are in ms.
#pragma once

#include "sound/game_sound.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- the player ---------------------------------------------------------------------------------------------
// A new game sets x and health; y never changes.
struct PlayerRecord {
    float x = 0;          // square, 0 to maxpos
    float y = 0;          // height; stays 0
    float health = 100;   // dies at 0 or below
};

// ---- the enemy ----------------------------------------------------------------------------------------------
// A new game sets level, health, dead, speed, attackInterval, lastAttack and reach; x, y and lastMove carry over
// (the next spawn sets them). Its sounds are loaded at every game start and freed at its end.
struct EnemyRecord {
    int64_t x = 0, y = 0;        // square (a push may carry it off the board); y stays 0
    int64_t level = 0;           // 1 at a new game, +1 per kill
    int64_t health = 0;          // level * 5 + 25 at each spawn; dies at 0 or below
    int64_t speed = 0;           // ms per step; lowered by power-ups, raised for good by taser hits
    int64_t lastMove = 0;        // time of its last step
    int64_t dead = 0;            // 1: not on the board
    int64_t attackInterval = 0;  // ms between blows
    int64_t lastAttack = 0;      // time of its last blow (or of the due time it passed with no one in reach)
    int64_t reach = 0;           // squares within which it strikes
    GameSound loopSound, deathSound, hitSound, pushSound;
    std::vector<GameSound> steps;   // slots 1 to 5: step1.ogg .. step5.ogg
};

// ---- the copter ---------------------------------------------------------------------------------------------
// A new game sets off, damage, speed, lastMove, shootInterval, lastShot, range and direction; x, y and moveDelay
// carry over. chasing follows the engine sound, which is loaded afresh at every game start at its patrol pitch, so
// loading it sets chasing to 0. Its sounds are loaded at every game start and freed at its end.
struct CopterRecord {
    int64_t x = 0, y = 0;        // square (it follows an enemy pushed off the board); y stays 0; grounded, it
                                 // still takes an item on this square
    int64_t off = 1;             // 1: grounded
    int64_t range = 0;           // squares within which it shoots; raised by power-ups
    int64_t damage = 0;          // health taken from the enemy per shot; raised by the store and power-ups
    int64_t speed = 0;           // ms per move in patrol, chase moves take 100 ms less; lowered by power-ups
    int64_t direction = 1;       // patrol heading: 1 towards maxpos, 0 towards 0
    int64_t moveDelay = 0;       // ms per move in force; 0 until the copter first flies in the run (the Y report)
    int64_t lastMove = 0;        // time of its last move
    int64_t chasing = 0;         // 1 while the engine has the chase pitch
    int64_t shootInterval = 0;   // ms between shots in a chase; lowered by power-ups down to 30
    int64_t lastShot = 0;        // time of its last shot (or of the due time it passed with nothing in range)
    GameSound loopSound, gunSound, onSound, offSound;
};

// ---- the item on the board ----------------------------------------------------------------------------------
// A new game sets taken; x and y carry over (the next spawn sets them). Its sounds are loaded at every game start
// and freed at its end.
struct ItemRecord {
    int64_t x = 0, y = 0;        // square; y stays 0
    int64_t taken = 1;           // 1: no item on the board
    GameSound loopSound, getSound;
};

// ---- a weapon -----------------------------------------------------------------------------------------------
// A new game rebuilds the whole list (structs/weapons.h): every field of every weapon starts afresh. Slot 0 is
// the empty slot, wielded before any weapon is; slots 1 to 6 hold the weapons.
struct WeaponRecord {
    std::string name;
    int64_t damage = 0;          // health taken from the enemy per hit; raised by the store and power-ups
    int64_t range = 0;           // squares either side of the player; raised by power-ups
    int64_t ammo = 0;            // rounds left, one per shot; -1: unlimited
    int64_t fireInterval = 0;    // ms between automatic shots while Space is held; -1: one shot per key press
    int64_t lastFire = 0;        // time of its last automatic shot
    int64_t pushAmount = 0;      // squares the enemy is knocked away per hit; -1: does not push
    int64_t power = 0;           // ms added to the enemy's step interval per hit; -1: none
    GameSound drawSound, fireSound;
    std::vector<GameSound> hitSounds;   // slots 1 and 2
};

extern PlayerRecord Player;
extern EnemyRecord Enemy;
extern CopterRecord Copter;
extern ItemRecord Item;
extern std::vector<WeaponRecord> Weapon;

// ---- the run: set by start-up, never by a new game ----------------------------------------------------------
// What the program is and where it keeps its settings.
extern int64_t exitCode;         // the process's exit code
extern std::string version;      // "1.1.1"
extern int64_t titleNumber1;     // 488, shown in the title only
extern int64_t titleNumber2;     // 125, shown in the title only
extern std::string windowTitle;
extern std::string configDir;    // folder of the settings file
extern int64_t runs;             // recorded runs, from the project server
// The player's record over all runs, kept current while a game runs.
extern int64_t playtime;         // total play time over all runs, ms; read from the settings file
extern int64_t playtimeBase;     // playtime = clock - playtimeBase while a game runs
extern int64_t playtimeTick;     // last recomputation of playtime (every 1000 ms)
extern int64_t saveTimer;        // last save of the settings (every 5000 ms)
extern int64_t masterVolume;     // volume of every sound together, 0 to 100 (F7/F8 step it by 10); kept in the
                                 // settings file
// The run's game values: changed by play, the store and power-ups, carried from one game to the next.
extern int64_t kills;            // enemies killed since the program started
extern int64_t gameStartTime;    // base of the time survived: program start
extern int64_t maxpos;           // highest square of the board; +10 per store purchase
extern int64_t jumptime;         // ms a jump lasts; +250 per store purchase
extern int64_t walkDelay;        // ms between steps on the ground, 250 - 20k; power-ups lower it down to 90
extern int64_t itemSpawnTime;    // ms from an item taken to the next one; lowered by power-ups
extern int64_t enemySpawnTime;   // ms from the enemy's death to its return; lowered by power-ups
extern int64_t enemySpawnTimer;  // enemy last died or spawned; the first enemy of a game may come at once
extern int64_t currentWeapon;    // wielded slot; 0 is the empty slot
extern float ambVolume;          // ambience loop volume, 0 to 100 (Page Up/Down may step 10 past either end);
                                 // a new game's ambience starts at full volume whatever it holds
extern int64_t moveTimer;        // the player's last step
extern int64_t jumping;          // 1 while a jump is in progress
extern int64_t jumpStart;        // when the current jump began

// ---- every frame: recomputed by the player's landing step ---------------------------------------------------
extern int64_t airWalkDelay;     // ms between steps in the air: walkDelay - 100
extern float stepDelay;          // step interval in force this frame (the air or the ground one)

// ---- every new game -----------------------------------------------------------------------------------------
extern int64_t money;            // dollars
extern int64_t paused;           // 1 while the player has paused the game (P)
extern int64_t pauseStart;       // when the pause began
extern int64_t itemSpawnTimer;   // item last taken or placed

// ---- sounds of the player and the board, loaded at every game start and freed at its end --------------------
extern GameSound playerDeathSound, jumpSound, landSound, wallSound, ambience;
extern std::vector<GameSound> steps;   // slots 1 to 5
extern std::vector<GameSound> pains;   // slots 1 to 5

void gameStateStart();   // start-up: every scalar to its start value; the sound lists with slots 0 to 5
void newGameReset();     // a new game (and the end of one by Escape): the fields and values named above
