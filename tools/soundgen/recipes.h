// tools/soundgen/recipes.h — one procedure per sound (or per numbered series). Each returns the raw mix; levels,
// edges and limiting are applied afterwards by master().
#pragma once

#include "master.h"

namespace sg {

// The player (sounds_player.cpp).
Sound makeStep(int n);                                       // 1..5: one footfall on packed earth
Sound makeJump();
Sound makeLand();
Sound makeWall();
Sound makePain(int n);                                       // 1..5: short cries of one voice
Sound makeDeath();

// The enemy, the copter and the item (sounds_world.cpp).
Sound makeEnemyLoop();
Sound makeEnemyHit();
Sound makeEnemyPush();
Sound makeEnemyDeath();
Sound makeCopterLoop();
Sound makeCopterOn();
Sound makeCopterOff();
Sound makeCopterTurn();
Sound makeCopterGun();
Sound makeItemLoop();
Sound makeItemGet();

// The six weapons, numbered 0 (fists) to 5 (taser) as the files are (sounds_weapons.cpp).
Sound makeWeaponFire(int weapon);
Sound makeWeaponDraw(int weapon);
Sound makeWeaponHit(int weapon, int variant);               // variant 1 or 2

// Menus and background (sounds_menu.cpp, music.cpp, ambience.cpp).
Sound makeMenuClick();
Sound makeMenuEnter();
Sound makeMenuMusic();
Sound makeAmbience();

// The copter engine's rotor rate (blade passes per second) at normal pitch; the loop holds a whole number of them.
constexpr double ROTOR_HZ = 12.0;

}  // namespace sg
