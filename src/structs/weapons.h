// structs/weapons.h — building the weapon list: slot 0 is the empty slot, the weapons follow from slot 1.
#pragma once

#include <cstdint>
#include <string>

// Appends a weapon; its sounds are "weapon" + (slot - 1) + "fire.ogg", "draw.ogg", "hit1.ogg" and "hit2.ogg".
void addWeapon(const std::string &name, int64_t damage, int64_t range, int64_t ammo, int64_t fireInterval,
               int64_t pushAmount, int64_t power);
void clearWeapons();   // the list with its empty slot 0 alone; the dropped weapons' sounds are freed
void resetWeapons();   // the empty slot 0 and the six weapons with their start values
