// brix/combat.h — the player's weapons in the fight: wielding one of the six, hearing what each can do, firing it
// and the blow that lands on the enemy (its damage, its push, its power).
#pragma once

#include <cstdint>

void wield(int64_t slot);        // 1 to 6: says the weapon's name and draws it; the weapon in hand says nothing
void weaponInfo(int64_t slot);   // Q, W, E, R, T: the weapon's damage, range and push
void fire();                     // Space: once per press, or while held for an automatic weapon, while rounds last
void hitEnemy();                 // one shot of the weapon in hand at the enemy, when the enemy is within its range
