// tools/soundgen/catalogue.h — every sound the game asks for, with its recipe and the loudness group it is
// levelled in. Sounds of one group are heard side by side in play (all the weapons' shots, all the footsteps),
// so they are set to one loudness; the groups themselves are balanced against each other by their targets.
#pragma once

#include "master.h"

#include <functional>
#include <string>
#include <vector>

namespace sg {

enum class Group {
    Menu,        // menu move and select
    Movement,    // footsteps, jump, landing, the wall
    Voice,       // the player's pains and death
    WeaponFire,  // the six weapons firing
    WeaponDraw,  // the six weapons being drawn
    Impact,      // weapon hits and the enemy being hit or pushed, placed at the enemy
    Event,       // enemy death, item taken, copter start, stop, turn and gun
    Loop,        // the enemy, the copter and the item: placed loops heard for long stretches
    Ambience,    // the game's background bed
    Music,       // the main menu's music, which the menu plays at a fifth of full volume
};

struct Recipe {
    std::string name;                                        // entry name without ".ogg"
    Group group;
    double trimDb;                                           // small offset from the group's level
    std::function<Sound()> make;
};

double groupLoudnessDb(Group group);
const char *groupName(Group group);
std::vector<Recipe> catalogue();

}  // namespace sg
