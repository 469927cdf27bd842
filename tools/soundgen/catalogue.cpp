// tools/soundgen/catalogue.cpp — the list of sounds and the level of each group (see catalogue.h).
#include "catalogue.h"

#include "recipes.h"

namespace sg {

// Loudness targets in dB as loudnessDb() measures them. The placed loops play for long stretches, so they sit
// well under the one-shots; the ambience lies under everything; the menu music is made at full level because
// the menu plays it at a fifth of full volume.
double groupLoudnessDb(Group group)
{
    switch (group) {
    case Group::Menu: return -22.0;
    case Group::Movement: return -20.0;
    case Group::Voice: return -19.0;
    case Group::WeaponFire: return -17.0;
    case Group::WeaponDraw: return -21.0;
    case Group::Impact: return -18.0;
    case Group::Event: return -19.0;
    case Group::Loop: return -25.0;
    case Group::Ambience: return -33.0;
    case Group::Music: return -16.0;
    }
    return -20.0;
}

const char *groupName(Group group)
{
    switch (group) {
    case Group::Menu: return "menu";
    case Group::Movement: return "movement";
    case Group::Voice: return "voice";
    case Group::WeaponFire: return "weapon fire";
    case Group::WeaponDraw: return "weapon draw";
    case Group::Impact: return "impact";
    case Group::Event: return "event";
    case Group::Loop: return "loop";
    case Group::Ambience: return "ambience";
    case Group::Music: return "music";
    }
    return "?";
}

std::vector<Recipe> catalogue()
{
    std::vector<Recipe> list = {
        {"amb", Group::Ambience, 0, makeAmbience},
        {"menumusic", Group::Music, 0, makeMenuMusic},
        {"menuenter", Group::Menu, 0, makeMenuEnter},
        {"menuclick", Group::Menu, -1, makeMenuClick},
        {"death", Group::Voice, 1, makeDeath},
        {"jump", Group::Movement, 0, makeJump},
        {"land", Group::Movement, 1, makeLand},
        {"wall", Group::Movement, 2, makeWall},
        {"copter", Group::Loop, 0, makeCopterLoop},
        {"coptergun", Group::Event, -2, makeCopterGun},
        {"copteroff", Group::Event, 0, makeCopterOff},
        {"copteron", Group::Event, 0, makeCopterOn},
        {"copterturn", Group::Event, -1, makeCopterTurn},
        {"item", Group::Loop, 0, makeItemLoop},
        {"itemget", Group::Event, 0, makeItemGet},
        {"enemy", Group::Loop, 0, makeEnemyLoop},
        {"enemydeath", Group::Event, 1, makeEnemyDeath},
        {"enemyhit", Group::Impact, 0, makeEnemyHit},
        {"enemypush", Group::Impact, 0, makeEnemyPush},
    };
    for (int i = 1; i <= 5; ++i) {
        list.push_back({"step" + std::to_string(i), Group::Movement, -2, [i] { return makeStep(i); }});
        list.push_back({"pain" + std::to_string(i), Group::Voice, 0, [i] { return makePain(i); }});
    }
    // The weapons' files carry their slot number less one: the fists are 0 and the taser 5.
    for (int w = 0; w <= 5; ++w) {
        const std::string stem = "weapon" + std::to_string(w);
        const double fireTrim = w == 0 || w == 1 ? -3.0 : w == 3 ? -1.0 : 0.0;  // swings are softer than shots
        list.push_back({stem + "fire", Group::WeaponFire, fireTrim, [w] { return makeWeaponFire(w); }});
        list.push_back({stem + "draw", Group::WeaponDraw, 0, [w] { return makeWeaponDraw(w); }});
        list.push_back({stem + "hit1", Group::Impact, -1, [w] { return makeWeaponHit(w, 1); }});
        list.push_back({stem + "hit2", Group::Impact, -1, [w] { return makeWeaponHit(w, 2); }});
    }
    return list;
}

}  // namespace sg
